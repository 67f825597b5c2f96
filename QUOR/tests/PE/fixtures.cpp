/*
 * Builds the bytes of the crafted PE images and holds the C sources of the linked ones. The
 * builders write structures into a CraftedImage's data section at fixed offsets, point a data
 * directory at them and pass the image to build(); with_load_config leaves that last step to its
 * caller. Load-configuration offsets are looked up by field name, so the same code serves PE32 and
 * PE32+.
 */
#include "PE/fixtures.hpp"

#include "PE/load_config_fields.hpp"

namespace quor_pe_test {

std::vector<uint8_t> load_config_pattern(uint64_t size) {
  std::vector<uint8_t> bytes(size);
  // Steps of 7 make adjacent bytes differ (0x81, 0x88, 0x8f, ...), so a read at a wrong offset
  // shows; the sequence repeats after 256 bytes.
  for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 0x81);
  return bytes;
}

CraftedImage with_load_config(bool pe32_plus, const std::vector<uint8_t>& structure) {
  CraftedImage image;
  image.pe32_plus = pe32_plus;
  image.machine = pe32_plus ? 0x8664 : 0x14c;
  image.imagebase = pe32_plus ? 0x140000000 : 0x400000;
  image.directories[10] = {DATA_RVA, static_cast<uint32_t>(structure.size())};
  image.data = structure;
  return image;
}

namespace {

/// The pattern over `in_file` bytes with Size `declared`.
std::vector<uint8_t> sized(uint64_t declared, uint64_t in_file) {
  auto bytes = load_config_pattern(in_file);
  // Size replaces the first four pattern bytes and may disagree with the vector's length, which is
  // how the rows get truncated and oversized structures.
  put32(bytes, 0, declared);
  return bytes;
}

std::vector<uint8_t> top_bits(bool p) {
  auto bytes = sized(load_config_full_size(p), load_config_full_size(p));
  put16(bytes, load_config_offset(p, "major_version"), 0x8000);
  // The cookie is pointer-sized: writing eight bytes in PE32 would overrun the next field.
  put(bytes, load_config_offset(p, "security_cookie"), 0xFEDCBA9876543210, p ? 8 : 4);
  put16(bytes, load_config_offset(p, "dynamic_value_reloctable_section"), 0xFFFF);
  put16(bytes, load_config_offset(p, "reserved2"), 0xFFFF);
  put32(bytes, load_config_offset(p, "guard_flags"), 0xFFFFFFFF);
  put32(bytes, load_config_offset(p, "code_integrity.catalog_offset"), 0x80000000);
  return bytes;
}

}  // namespace

const std::vector<LoadConfigRow>& load_config_rows() {
  static const std::vector<LoadConfigRow> rows = {
      {"after-seh-count", "ends right after SEHandlerCount",
       [](bool p) {
         return sized(load_config_offset(p, "se_handler_count") + (p ? 8 : 4),
                      load_config_full_size(p));
       }},
      {"in-code-integrity", "ends inside the code-integrity record",
       [](bool p) {
         // The record's first fields lie wholly inside Size here, yet expected_field reports the
         // entire record as absent, because it must fit as a whole.
         return sized(load_config_offset(p, "code_integrity.flags") + 6, load_config_full_size(p));
       }},
      {"before-cookie", "ends before SecurityCookie",
       [](bool p) {
         // Size covers two bytes of the cookie, so a reader has to check where a field ends, not
         // just where it starts.
         return sized(load_config_offset(p, "security_cookie") + 2, load_config_full_size(p));
       }},
      {"whole", "whole",
       [](bool p) { return sized(load_config_full_size(p), load_config_full_size(p)); }},
      {"past-the-file", "Size larger than the file",
       [](bool p) { return sized(0x1000, load_config_full_size(p) - 11); }},
      {"size-top-bit", "Size with the top bit set",
       [](bool p) { return sized(0x80000000, load_config_full_size(p)); }},
      {"size-below-itself", "Size below its own field",
       [](bool p) { return sized(2, load_config_full_size(p)); }},
      {"top-bits", "fields with their top bits set", top_bits},
  };
  return rows;
}

uint32_t chpe_field_value(size_t i) {
  // Field 0 gives 0x81010111 and field 21 gives 0x96161776. For the 22 fields used, the product
  // stays below 0x80000000, so the OR cannot make two values equal.
  return 0x80000000u | static_cast<uint32_t>((i + 1) * 0x01010111u);
}

std::vector<uint8_t> hybrid_image_bytes(const Hybrid& h) {
  const bool pe32_plus = h.machine != 0x14c;
  CraftedImage image;
  image.pe32_plus = pe32_plus;
  image.machine = h.machine;
  image.imagebase = pe32_plus ? 0x180000000 : 0x10000000;
  const uint64_t lc_size = load_config_full_size(pe32_plus);
  put32(image.data, 0, lc_size);
  for (const auto& field : load_config_layout(pe32_plus)) {
    if (field.field->name == "chpe_metadata_pointer") {
      // The field holds a virtual address, not an RVA, hence the image base. A negative
      // pointer_shift works through unsigned wrap-around.
      put(image.data, field.offset, image.imagebase + DATA_RVA + METADATA_AT + h.pointer_shift,
          field.width);
    }
  }
  // Puts the end of the data exactly at the metadata. A load configuration longer than METADATA_AT
  // would be cut here.
  image.data.resize(METADATA_AT);
  put32(image.data, METADATA_AT, h.version);
  for (size_t i = 0; i < h.fields_in_file; ++i)
    put32(image.data, METADATA_AT + 4 + 4 * i, chpe_field_value(i));
  // Writing at FUNCTIONS_AT extends the data past the metadata, so a short fields_in_file would no
  // longer end the file there.
  if (h.with_x64_functions) {
    const uint32_t functions[2][3] = {{0x2000, 0x2040, 0}, {0x2040, 0x2080, 0}};
    for (size_t i = 0; i < 2; ++i) {
      for (size_t w = 0; w < 3; ++w)
        put32(image.data, FUNCTIONS_AT + 12 * i + 4 * w, functions[i][w]);
    }
    image.directories[3] = {DATA_RVA + FUNCTIONS_AT, 24};
  }
  image.directories[10] = {DATA_RVA, static_cast<uint32_t>(lc_size)};
  return build(image);
}

const std::vector<HybridRow>& hybrid_rows() {
  // The last number can be below fields_in_file: version 1 has 22 fields in the file but only 19
  // are expected to be read.
  static const std::vector<HybridRow> rows = {
      {"arm64-v2", {0xaa64, 2, 22}, 22},
      {"arm64ec-v2", {0xa641, 2, 22}, 22},
      {"arm64x-v3", {0xa64e, 3, 22}, 22},
      {"arm64-v1", {0xaa64, 1, 22}, 19},
      {"arm64-cut-after-7", {0xaa64, 2, 7}, 7},
      {"x64-header-arm64ec", {0x8664, 2, 22, 0, true}, 22},
      {"x86-v3", {0x14c, 3, 11}, 11},
  };
  return rows;
}

namespace {
// Packs the first .xdata word; the version bits 18-19 stay 0. Nothing is masked, so length_words
// must fit 18 bits, and epilogs and codes 5 bits each. For example, (8, true, false, 1, 1) gives
// 0x08500008.
uint32_t xdata_header(uint32_t length_words, bool x, bool e, uint32_t epilogs, uint32_t codes) {
  return length_words | (uint32_t{x} << 20) | (uint32_t{e} << 21) | (epilogs << 22) | (codes << 27);
}
}  // namespace

std::vector<uint8_t> arm64_functions_image() {
  CraftedImage image;
  image.machine = 0xaa64;
  auto& d = image.data;
  // Each entry is a begin RVA and a word whose low two bits are the flag. The .xdata offsets must
  // stay multiples of 4 to read as flag 0. In the packed entry, length 0x10 counts 4-byte units,
  // so 64 bytes.
  const uint32_t pdata[][2] = {
      {0x2400, 0xFFFFFFF3},  // reserved flag 3
      {0x2000, 1 | (0x10 << 2) | (1 << 13) | (2 << 16) | (1 << 20) | (3u << 21) | (5u << 23)},
      {0x2100, 2 | (0x7ff << 2)},
      {0x2200, DATA_RVA + XDATA_NO_CODES},
      {0x2300, DATA_RVA + XDATA_EXTENDED},
      {0x2080, DATA_RVA + XDATA_HANDLER},
      {0x2500, 0x80000},  // .xdata outside the file
  };
  for (size_t i = 0; i < std::size(pdata); ++i) {
    put32(d, 8 * i, pdata[i][0]);
    put32(d, 8 * i + 4, pdata[i][1]);
  }
  image.directories[3] = {DATA_RVA, static_cast<uint32_t>(8 * std::size(pdata))};

  // With E set, the epilog field is a start index, not a count. Being nonzero, it also keeps the
  // header from reading as extended.
  put32(d, XDATA_NO_CODES, xdata_header(0x40, false, true, 1, 0));

  put32(d, XDATA_EXTENDED, xdata_header(0x3FFFF, false, false, 0, 0));
  // Zero epilogs and codes in the first word announce this second one: 2 scopes and 3 code words,
  // so the 12 code bytes start at 4 + 4 + 2 * 4 = 16.
  put32(d, XDATA_EXTENDED + 4, 2 | (3 << 16));
  put32(d, XDATA_EXTENDED + 8, 3 | (1 << 18) | (4u << 22));
  put32(d, XDATA_EXTENDED + 12, 9 | (8u << 22));
  for (unsigned i = 0; i < 12; ++i) put(d, XDATA_EXTENDED + 16 + i, 0xe0 + i, 1);

  put32(d, XDATA_HANDLER, xdata_header(8, true, false, 1, 1));
  // One scope, then one code word, puts the handler RVA at +12 and its data at +16.
  put32(d, XDATA_HANDLER + 4, 5 | (2u << 22));
  put32(d, XDATA_HANDLER + 8, 0xe4e483e1);
  put32(d, XDATA_HANDLER + 12, 0x3000);
  put32(d, XDATA_HANDLER + 16, 0xdeadbeef);  // handler data
  return build(image);
}

const char* const kMingwSource = R"(
#include <stdio.h>
__attribute__((noinline)) int leaf(int x) { return x * 3; }
__attribute__((noinline)) int framed(int x) {
  volatile char buf[300];
  buf[x] = 1;
  printf("%d\n", buf[2]);
  return buf[1];
}
int main(void) { return framed(leaf(2)); }
)";

// Functions of several shapes: packed records for simple frames, unpacked ones with
// epilog scopes, and with an exception handler for the __try blocks.
const char* const kArm64Source = R"(
extern void touch(int*);
extern int step(int);
__attribute__((noinline)) int small(int x) { return step(x) + 1; }
__attribute__((noinline)) int multi(int x) {
  int a[40];
  touch(a);
  if (x == 1) { touch(a); return a[1]; }
  if (x == 2) return 5;
  touch(a);
  for (int i = 0; i < x; i++) touch(a + i % 40);
  return a[x % 40];
}
__attribute__((noinline)) double fp(double d, int x) { double v[8]; touch((int*)v); return v[x & 7] * d + step(x); }
int __C_specific_handler(void) { return 0; }
__attribute__((noinline)) int guarded(int x) {
  int r = 0;
  __try { r = step(x); } __except(1) { r = -1; }
  return r;
}
__attribute__((noinline)) void touch(int* p) { p[0]++; }
__attribute__((noinline)) int step(int x) { int a[2]; touch(a); return a[0] + x; }
int main(void) { return small(1) + multi(2) + guarded(3) + (int)fp(1.5, 2); }
)";

}  // namespace quor_pe_test
