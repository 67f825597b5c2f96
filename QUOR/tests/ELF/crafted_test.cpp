// Small images written by hand, then broken one field at a time: each must parse to
// null or to a consistent object, in all four class and byte-order combinations.
// <elf.h> first: QUOR's ELF names must not collide with its macros.
#include <elf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QUOR/Parser.hpp"
#include "common/case_name.hpp"
#include "common/toolchain.hpp"
#include "support.hpp"

// The RELR constants came to <elf.h> with glibc 2.36; the aarch64 tests are built
// against the headers of glibc 2.17, the floor of the natives that ship.
#ifndef SHT_RELR
#define SHT_RELR 19
#endif
#ifndef DT_RELR
// These three tags share the one guard on DT_RELR, so a header that already defines it is expected
// to bring the other two as well.
#define DT_RELRSZ 35
#define DT_RELR 36
#define DT_RELRENT 37
#endif

namespace {

using QUOR::ELF::Binary;
using QUOR::ELF::Parser;
namespace support = quor_test::support;

// The fixture's PT_LOAD maps file offset 0 here, so the address of anything in the file is kBase
// plus its offset. It is a multiple of the segment's 0x1000 alignment and fits an ELF32 address.
constexpr uint64_t kBase = 0x400000;

// Field offsets that the mutations poke, for ELF32 and ELF64.
struct Offsets {
  // Relative to the start of the file. The two constants below are filled by position, so a field
  // added or moved here must be added or moved in both.
  unsigned ehdr_type, phoff, shoff, phentsize, phnum, shentsize, shnum, shstrndx;
  // Relative to the start of one section header; set_section() adds the place of the header
  // itself.
  unsigned sh_type, sh_offset, sh_size, sh_link, sh_info, sh_entsize;
  // Relative to the start of one program header. In ELF64 it is 32 and not 16, as the addresses
  // are wider and p_flags comes second.
  unsigned ph_filesz;
};
constexpr Offsets kOffsets32{16, 28, 32, 42, 44, 46, 48, 50, 4, 16, 20, 24, 28, 36, 16};
constexpr Offsets kOffsets64{16, 32, 40, 54, 56, 58, 60, 62, 4, 24, 32, 40, 44, 56, 32};

struct Variant {
  bool is64, big;
};
// Becomes part of test names and of a scratch file's name, so it keeps to letters, digits and
// underscores: {true, true} gives "elf64_msb".
std::string variant_name(const Variant& v) {
  return std::string(v.is64 ? "elf64" : "elf32") + (v.big ? "_msb" : "_lsb");
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Variant;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << variant_name(v); }

// A writer that lays fields out one after the other in the image's byte order.
class Writer {
 public:
  // Keeps a reference to `data`, which must outlive the writer. Several writers may work on one
  // vector, as each has its own cursor and none keeps a pointer into the storage.
  Writer(std::vector<uint8_t>& data, bool is64, bool big) : data_(data), is64_(is64), big_(big) {}
  Writer& at(uint64_t offset) {
    cursor_ = offset;
    return *this;
  }
  Writer& u8(uint64_t v) { return put(v, 1); }
  Writer& u16(uint64_t v) { return put(v, 2); }
  Writer& u32(uint64_t v) { return put(v, 4); }
  Writer& u64(uint64_t v) { return put(v, 8); }
  Writer& word(uint64_t v) { return put(v, is64_ ? 8 : 4); }
  Writer& text(const std::string& s) {
    for (char c : s) u8(static_cast<uint8_t>(c));
    return *this;
  }
  // Writes the low `n` bytes of `v` at the cursor and moves past them; higher bits are dropped, so
  // ~0 written as an ELF32 word becomes 0xffffffff. `n` must be at most 8, or the shift would
  // reach the width of `v`.
  Writer& put(uint64_t v, unsigned n) {
    // Growing fills with zeros, so a gap skipped with at() reads as zero padding. Bytes that
    // already exist are overwritten in place, which is how the mutations change a finished image.
    if (data_.size() < cursor_ + n) data_.resize(cursor_ + n);
    for (unsigned i = 0; i < n; ++i) {
      // For 0x1234 in two bytes, big-endian order shifts by 8 and then 0, giving 12 34;
      // little-endian order shifts by 0 and then 8, giving 34 12.
      const unsigned shift = 8 * (big_ ? n - 1 - i : i);
      data_[cursor_ + i] = static_cast<uint8_t>(v >> shift);
    }
    cursor_ += n;
    return *this;
  }

 private:
  std::vector<uint8_t>& data_;
  bool is64_, big_;
  uint64_t cursor_ = 0;
};

// One relocation as the parser should report it; `size` is in bits, 64 or 32 by class.
struct Expected {
  uint64_t address;
  uint32_t type;
  size_t size;
};

// An ET_DYN image with one PT_LOAD covering the file, a PT_DYNAMIC, a REL (ELF32) or
// RELA (ELF64) table of two entries, a RELR table of an address, a bitmap and an
// address, and five sections: null, the two tables, .dynamic and .shstrtab.
struct Fixture {
  // Computes every offset first and writes afterwards, since the headers at the front point to
  // tables further back. The offsets stay as members, so that mutations can find what they break.
  explicit Fixture(Variant variant)
      : is64(variant.is64), big(variant.big), W(is64 ? 8 : 4), off(is64 ? kOffsets64 : kOffsets32) {
    const unsigned ehsize = is64 ? 64 : 52, phsize = is64 ? 56 : 32;
    shsize = is64 ? 64 : 40;
    relsize = is64 ? 24 : 8;
    phoff = ehsize;
    // Rounded up to 8 bytes: in ELF64 64 + 2 * 56 = 176 is already aligned, in ELF32 52 + 2 * 32 =
    // 116 becomes 120.
    rel = (phoff + 2 * phsize + 7) & ~uint64_t{7};
    relr = rel + 2 * relsize;
    dyn = relr + 3 * W;
    // The length is given because the text holds null characters, at which a plain conversion
    // would stop. It counts the literal's own terminator too, so the table ends in two nulls.
    const std::string names = is64
                                  ? std::string("\0.rela.dyn\0.relr.dyn\0.dynamic\0.shstrtab\0", 41)
                                  : std::string("\0.rel.dyn\0.relr.dyn\0.dynamic\0.shstrtab\0", 40);
    // Offsets into `names`, each the previous one plus that name's length and its null:
    // ".rela.dyn" starts at 1 and takes 10 bytes, so ".relr.dyn" starts at 11. A changed name
    // shifts those after it.
    const unsigned rel_name = 1, relr_name = is64 ? 11 : 10, dyn_name = relr_name + 10,
                   names_name = dyn_name + 9;
    // Seven dynamic entries of two words each come before it. An entry added to the table needs
    // this 7 changed, here and in the sizes of the segment and the section.
    strtab = dyn + 7 * 2 * W;
    shoff = (strtab + names.size() + 7) & ~uint64_t{7};
    // The section headers come last, so this is the whole file: 448 bytes in ELF32 and 728 in
    // ELF64.
    size = shoff + 5 * shsize;

    Writer w = writer();
    w.at(0).u8(0x7f).text("ELF").u8(is64 ? 2 : 1).u8(big ? 2 : 1).u8(1);
    w.at(16)
        .u16(ET_DYN)
        .u16(is64 ? EM_X86_64 : EM_386)
        .u32(1)
        .word(kBase + 0x100)
        .word(phoff)
        .word(shoff)
        .u32(0);
    // Continues at the cursor, right after e_flags. The counts must match what is written below:
    // two program headers, five section headers, and names in section 4.
    w.u16(ehsize).u16(phsize).u16(2).u16(shsize).u16(5).u16(4);

    w.at(phoff);
    // The order matters: dynamic_segment_past_end changes the second program header and expects
    // PT_DYNAMIC there.
    segment(w, PT_LOAD, PF_R | PF_W, 0, kBase, size, 0x1000);
    segment(w, PT_DYNAMIC, PF_R | PF_W, dyn, kBase + dyn, 7 * 2 * W, W);

    w.at(rel);
    // R_X86_64_64 and R_X86_64_RELATIVE, numbered as R_386_32 and R_386_RELATIVE.
    const uint32_t abs_type = R_X86_64_64, relative = R_X86_64_RELATIVE;
    if (is64) {
      // The symbol index sits above the type, shifted by 32 bits here and by 8 in ELF32. The first
      // entry names symbol 1 although the image has no symbol table, so the parser has to report
      // the index without resolving it.
      w.u64(kBase + 0x100).u64((uint64_t{1} << 32) | abs_type).u64(5);
      w.u64(kBase + 0x108).u64(relative).u64(0x10);
    } else {
      // REL entries have no addend field, which is why the intact case expects 0 here and 5 in
      // ELF64.
      w.u32(kBase + 0x100).u32((1u << 8) | abs_type);
      w.u32(kBase + 0x104).u32(relative);
    }
    // An even word is an address and an odd one a bitmap for the words after it. 0xb is binary
    // 1011: bit 0 marks the bitmap, bits 1 and 3 select the first and third word after 0x200, so
    // 0x200 + W and 0x200 + 3 * W. The last word is even again and starts anew at 0x400.
    w.at(relr).word(kBase + 0x200).word(0xb).word(kBase + 0x400);

    const uint64_t rel_tag = is64 ? DT_RELA : DT_REL;
    const uint64_t size_tag = is64 ? DT_RELASZ : DT_RELSZ,
                   entry_tag = is64 ? DT_RELAENT : DT_RELENT;
    // set_dynamic() addresses these by position: 0 to 2 are the REL or RELA address, size and
    // entry size, 3 to 5 the same for RELR, and 6 is DT_NULL.
    w.at(dyn).word(rel_tag).word(kBase + rel).word(size_tag).word(2 * relsize);
    w.word(entry_tag).word(relsize);
    w.word(DT_RELR).word(kBase + relr).word(DT_RELRSZ).word(3 * W).word(DT_RELRENT).word(W);
    w.word(DT_NULL).word(0);

    w.at(strtab).text(names);
    w.at(shoff);
    // The mutations rely on this order: 0 is the null header, 1 the REL or RELA table, 2 the RELR
    // table, 3 .dynamic and 4 .shstrtab.
    section(w, 0, 0, 0, 0, 0, 0);
    section(w, rel_name, is64 ? SHT_RELA : SHT_REL, rel, 2 * relsize, 0, relsize);
    section(w, relr_name, SHT_RELR, relr, 3 * W, 0, W);
    section(w, dyn_name, SHT_DYNAMIC, dyn, 7 * 2 * W, 4, 2 * W);
    section(w, names_name, SHT_STRTAB, strtab, names.size(), 0, 0);
    // The last header ends the file, so a mismatch means the offsets computed above and the bytes
    // written have drifted apart, and mutations based on `size` would miss their mark.
    EXPECT_EQ(bytes.size(), size);

    const size_t bits = is64 ? 64 : 32;
    // In the order expected from the parser: the REL or RELA entries first, then the decoded RELR
    // ones. pick() and the checks built on it use these positions.
    relocations = {
        {kBase + 0x100, abs_type, bits},         {kBase + (is64 ? 0x108 : 0x104), relative, bits},
        {kBase + 0x200, relative, bits},         {kBase + 0x200 + W, relative, bits},
        {kBase + 0x200 + 3 * W, relative, bits}, {kBase + 0x400, relative, bits}};
  }

  // The writer refers to this object's `bytes`, so it must not be used after the fixture is gone.
  Writer writer() { return Writer(bytes, is64, big); }
  void set(uint64_t offset, uint64_t value, unsigned width) {
    writer().at(offset).put(value, width);
  }
  // `field` must be one of the file header's offsets. The other groups of Offsets reuse the same
  // numbers, so a section field passed here would silently hit something else.
  void set_header(unsigned field, uint64_t value) {
    const bool wide = field == off.phoff || field == off.shoff;
    set(field, value, wide ? W : 2);
  }
  // Section header `index`, field at `field` (its width follows the class for the
  // address-sized fields).
  void set_section(unsigned index, unsigned field, uint64_t value) {
    // Other fields are written as 4 bytes, which suits sh_name, sh_type, sh_link and sh_info. A
    // field such as sh_flags, a full word in ELF64, would have to be added here.
    const bool word_field =
        field == off.sh_offset || field == off.sh_size || field == off.sh_entsize;
    set(shoff + index * shsize + field, value, word_field ? W : 4);
  }
  // Replaces both the tag and the value of entry `index`, so an entry can also be turned into one
  // of another kind.
  void set_dynamic(unsigned index, uint64_t tag, uint64_t value) {
    writer().at(dyn + index * 2 * W).word(tag).word(value);
  }
  // Where a table appended now starts.
  uint64_t aligned_end() const { return (bytes.size() + 7) & ~uint64_t{7}; }
  // Moves the section headers to a new table at aligned_end(): a null header, then
  // `count - 1` alike ones, section `names` naming them.
  void repeat_section(uint64_t count, uint32_t type, uint64_t offset, uint64_t sz, uint64_t entsize,
                      unsigned names) {
    // Taken once before writing, because aligned_end() moves as the table grows.
    const uint64_t table = aligned_end();
    Writer w = writer();
    w.at(table);
    section(w, 0, 0, 0, 0, 0, 0);
    // All get name offset 0, so each takes its name from the very start of section `names`.
    for (uint64_t i = 1; i < count; ++i) section(w, 0, type, offset, sz, 0, entsize);
    set_header(off.shoff, table);
    set_header(off.shnum, count);
    set_header(off.shstrndx, names);
  }
  // Clears the offset, the count and the names index together, which leaves the parser only
  // PT_DYNAMIC to find the relocation tables by. Mutations of the dynamic table call this first.
  void drop_section_headers() {
    set_header(off.shoff, 0);
    set_header(off.shnum, 0);
    set_header(off.shstrndx, 0);
  }

  void segment(Writer& w, uint32_t type, uint32_t flags, uint64_t offset, uint64_t vaddr,
               uint64_t filesz, uint64_t align) {
    // p_flags is the second field in ELF64 but comes after the sizes in ELF32. The physical
    // address repeats the virtual one, and the size in memory the size in the file.
    if (is64) {
      w.u32(type).u32(flags).u64(offset).u64(vaddr).u64(vaddr).u64(filesz).u64(filesz).u64(align);
    } else {
      w.u32(type).u32(offset).u32(vaddr).u32(vaddr).u32(filesz).u32(filesz).u32(flags).u32(align);
    }
  }
  void section(Writer& w, uint32_t name, uint32_t type, uint64_t offset, uint64_t sz, uint32_t link,
               uint64_t entsize) {
    // .shstrtab gets address 0, as a section that is not meant to be loaded; the tables get the
    // address at which PT_LOAD maps them.
    const uint64_t addr = type == SHT_NULL || type == SHT_STRTAB ? 0 : kBase + offset;
    w.u32(name).u32(type).word(type == 0 ? 0 : 2).word(addr).word(offset).word(sz);
    w.u32(link).u32(0).word(type == 0 ? 0 : W).word(entsize);
  }

  bool is64, big;
  uint64_t W;
  Offsets off;
  uint64_t shsize, relsize, phoff, rel, relr, dyn, strtab, shoff, size;
  std::vector<uint8_t> bytes;
  std::vector<Expected> relocations;
};

// Compares in order, so a right set in the wrong order fails too. The size is asserted first,
// because the loop indexes both lists; that assertion leaves only this function, not the test that
// called it.
void expect_relocations(Binary& binary, const std::vector<Expected>& expected) {
  auto relocations = binary.relocations();
  ASSERT_EQ(relocations.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(relocations[i].address(), expected[i].address) << "relocation " << i;
    EXPECT_EQ(relocations[i].type(), expected[i].type) << "relocation " << i;
    EXPECT_EQ(relocations[i].size(), expected[i].size) << "relocation " << i;
  }
}

// Indexes into Fixture::relocations.
std::vector<Expected> pick(const Fixture& f, std::vector<size_t> which) {
  // The indexes are not checked, so each must be below the fixture's six relocations.
  std::vector<Expected> out;
  for (size_t i : which) out.push_back(f.relocations[i]);
  return out;
}

// One way to break the image and what must hold afterwards. `name` ends up in the test's name, so
// it must be unique and made of letters, digits and underscores.
struct Mutation {
  const char* name;
  std::function<void(Fixture&)> mutate;
  // Checks on the parsed result; null means "parses to null".
  std::function<void(Binary&, const Fixture&)> check;
};
void PrintTo(const Mutation& m, std::ostream* os) { *os << m.name; }

const auto kAll = [](Binary& b, const Fixture& f) { expect_relocations(b, f.relocations); };
const auto kOnlyRelr = [](Binary& b, const Fixture& f) {
  expect_relocations(b, pick(f, {2, 3, 4, 5}));
};
const auto kOnlyRel = [](Binary& b, const Fixture& f) { expect_relocations(b, pick(f, {0, 1})); };
// For damage whose exact result is left open. The parser must still return an object, and that
// object must still pass expect_consistent().
const auto kAnything = [](Binary&, const Fixture&) {};

const Mutation kMutations[] = {
    {"intact", [](Fixture&) {},
     [](Binary& b, const Fixture& f) {
       expect_relocations(b, f.relocations);
       EXPECT_EQ(b.header().file_type(), QUOR::ELF::E_TYPE::DYN);
       EXPECT_EQ(b.architecture(), f.is64 ? QUOR::ARCHITECTURES::X86_64 : QUOR::ARCHITECTURES::X86);
       EXPECT_EQ(b.is_64bit(), f.is64);
       EXPECT_EQ(b.endianness(), f.big ? QUOR::ENDIANNESS::BIG : QUOR::ENDIANNESS::LITTLE);
       ASSERT_EQ(b.sections().size(), 5u);
       EXPECT_EQ(b.sections()[1].name(), f.is64 ? ".rela.dyn" : ".rel.dyn");
       EXPECT_EQ(b.sections()[4].name(), ".shstrtab");
       EXPECT_NE(b.get_section(".relr.dyn"), nullptr);
       ASSERT_EQ(b.segments().size(), 2u);
       // Seven entries are written; the closing DT_NULL is not counted.
       EXPECT_EQ(b.dynamic_entries().size(), 6u);
       EXPECT_EQ(b.imagebase(), kBase);
       EXPECT_EQ(*b.offset_to_virtual_address(0x10), kBase + 0x10);
       // A base given by the caller takes the place of the image's own: 0x10000 + 0x10 rather than
       // kBase + 0x10.
       EXPECT_EQ(*b.offset_to_virtual_address(0x10, 0x10000), 0x10010u);
       // PT_LOAD covers offsets 0 to size - 1, so `size` is the first one without an address.
       EXPECT_FALSE(b.offset_to_virtual_address(f.size).has_value());
       EXPECT_EQ(b.relocations()[0].symbol_index(), 1u);
       EXPECT_EQ(b.relocations()[0].addend(), f.is64 ? 5 : 0);
     }},
    {"core_file", [](Fixture& f) { f.set_header(f.off.ehdr_type, ET_CORE); },
     [](Binary& b, const Fixture& f) {
       EXPECT_EQ(b.header().file_type(), QUOR::ELF::E_TYPE::CORE);
       expect_relocations(b, f.relocations);
     }},
    {"bad_magic", [](Fixture& f) { f.set(1, 'e', 1); }, nullptr},
    {"class_zero", [](Fixture& f) { f.set(4, 0, 1); }, nullptr},
    {"class_three", [](Fixture& f) { f.set(4, 3, 1); }, nullptr},
    {"bad_data_encoding", [](Fixture& f) { f.set(5, 7, 1); }, nullptr},
    {"no_section_headers_uses_dynamic", [](Fixture& f) { f.drop_section_headers(); },
     [](Binary& b, const Fixture& f) {
       EXPECT_TRUE(b.sections().empty());
       expect_relocations(b, f.relocations);
     }},
    {"section_table_past_end", [](Fixture& f) { f.set_header(f.off.shoff, f.size - f.shsize / 2); },
     [](Binary& b, const Fixture& f) {
       // The table starts half a header before the end of the file. It is dropped as a whole, and
       // the relocations then come from the dynamic table.
       EXPECT_TRUE(b.sections().empty());
       expect_relocations(b, f.relocations);
     }},
    {"section_table_offset_wraps",
     [](Fixture& f) { f.set_header(f.off.shoff, f.is64 ? ~0ull - 8 : 0xfffffff8); },
     [](Binary& b, const Fixture& f) {
       // In ELF64 the offset is 2^64 - 9, and adding five headers of 64 bytes wraps round to 311,
       // inside the 728-byte file. A bounds check that adds before comparing would let the table
       // through.
       EXPECT_TRUE(b.sections().empty());
       expect_relocations(b, f.relocations);
     }},
    {"program_table_past_end", [](Fixture& f) { f.set_header(f.off.phoff, f.size - 4); },
     [](Binary& b, const Fixture& f) {
       EXPECT_TRUE(b.segments().empty());
       // Without segments there is no base and no mapping, yet the relocations survive, as the
       // section headers give file offsets directly.
       EXPECT_EQ(b.imagebase(), 0u);
       EXPECT_FALSE(b.offset_to_virtual_address(0).has_value());
       expect_relocations(b, f.relocations);
     }},
    {"huge_counts",
     [](Fixture& f) {
       // The largest count that stands for itself: 0xffff would send the parser to section zero
       // instead.
       f.set_header(f.off.phnum, 0xfffe);
       f.set_header(f.off.shnum, 0xfeff);
     },
     [](Binary& b, const Fixture&) {
       EXPECT_TRUE(b.segments().empty());
       EXPECT_TRUE(b.sections().empty());
       // With both tables gone there is neither a section nor a PT_DYNAMIC left to lead to the
       // relocations.
       EXPECT_TRUE(b.relocations().empty());
     }},
    {"huge_count_in_section_zero",
     [](Fixture& f) {
       f.set_header(f.off.shnum, 0);
       // With e_shnum at 0 the real count is read from here. In ELF64 2^62 headers of 64 bytes
       // make 2^68, which is 0 in 64 bits, so a plain multiplication would make the table seem to
       // fit.
       f.set_section(0, f.off.sh_size, f.is64 ? uint64_t{1} << 62 : 0xffffffff);
     },
     [](Binary& b, const Fixture& f) {
       EXPECT_TRUE(b.sections().empty());
       expect_relocations(b, f.relocations);
     }},
    {"segment_count_in_section_zero",
     [](Fixture& f) {
       // 0xffff means that the real count of program headers is in sh_info of section zero.
       f.set_header(f.off.phnum, 0xffff);
       f.set_section(0, f.off.sh_info, 2);
     },
     [](Binary& b, const Fixture& f) {
       EXPECT_EQ(b.segments().size(), 2u);
       expect_relocations(b, f.relocations);
     }},
    {"names_index_in_section_zero",
     [](Fixture& f) {
       // 0xffff means that the real index of the names section is in sh_link of section zero, here
       // 4 as before.
       f.set_header(f.off.shstrndx, 0xffff);
       f.set_section(0, f.off.sh_link, 4);
     },
     [](Binary& b, const Fixture&) { EXPECT_NE(b.get_section(".dynamic"), nullptr); }},
    {"program_entries_too_small",
     [](Fixture& f) { f.set_header(f.off.phentsize, f.is64 ? 55 : 31); },
     [](Binary& b, const Fixture& f) {
       EXPECT_TRUE(b.segments().empty());
       expect_relocations(b, f.relocations);
     }},
    {"program_entries_odd_and_larger",
     [](Fixture& f) { f.set_header(f.off.phentsize, f.is64 ? 57 : 33); }, kAnything},
    {"section_entries_odd", [](Fixture& f) { f.set_header(f.off.shentsize, 3); },
     [](Binary& b, const Fixture& f) {
       EXPECT_TRUE(b.sections().empty());
       expect_relocations(b, f.relocations);
     }},
    {"section_entries_odd_and_larger",
     [](Fixture& f) { f.set_header(f.off.shentsize, f.is64 ? 65 : 41); }, kAnything},
    {"section_table_over_program_table", [](Fixture& f) { f.set_header(f.off.shoff, f.phoff); },
     kAnything},
    {"program_table_over_section_table", [](Fixture& f) { f.set_header(f.off.phoff, f.shoff); },
     kAnything},
    {"tables_over_the_header",
     [](Fixture& f) {
       f.set_header(f.off.phoff, 0);
       f.set_header(f.off.shoff, 0x10);
     },
     kAnything},
    {"sh_link_loops",
     [](Fixture& f) {
       // Every header links to itself, so code that followed sh_link until it ended would never
       // stop.
       for (unsigned i = 0; i < 5; ++i) f.set_section(i, f.off.sh_link, i);
       f.set_section(1, f.off.sh_info, 1);
       f.set_section(3, f.off.sh_link, 3);
     },
     kAll},
    {"sh_link_past_the_table",
     [](Fixture& f) {
       for (unsigned i = 0; i < 5; ++i) f.set_section(i, f.off.sh_link, 0xfffffff0u + i);
     },
     kAll},
    {"names_index_out_of_range", [](Fixture& f) { f.set_header(f.off.shstrndx, 77); },
     [](Binary& b, const Fixture& f) {
       for (const auto& s : b.sections()) EXPECT_TRUE(s.name().empty());
       expect_relocations(b, f.relocations);
     }},
    {"names_table_outside_the_file",
     [](Fixture& f) { f.set_section(4, f.off.sh_offset, f.size + 100); },
     [](Binary& b, const Fixture& f) {
       for (const auto& s : b.sections()) EXPECT_TRUE(s.name().empty());
       expect_relocations(b, f.relocations);
     }},
    {"names_without_terminator",
     [](Fixture& f) {
       // Cuts the table to its first four bytes, "\0.re". The name at offset 2 would then be "re"
       // with no null before the end, and it must come out empty rather than run on.
       f.set_section(4, f.off.sh_size, 4);
       f.set_section(2, 0, 2);  // sh_name of .relr.dyn inside the cut table, unterminated
     },
     [](Binary& b, const Fixture& f) {
       EXPECT_TRUE(b.sections()[2].name().empty());
       expect_relocations(b, f.relocations);
     }},
    {"relr_absurd_bitmaps",
     [](Fixture& f) {
       // All ones is odd, so these are three bitmaps with no address before them. In ELF64 they
       // stand for 3 * 63 = 189 addresses, above the limit of 2 + 728 / 8 = 93; in ELF32 3 * 31 =
       // 93 stays below 2 + 448 / 4 = 114.
       for (unsigned i = 0; i < 3; ++i) f.writer().at(f.relr + i * f.W).word(~uint64_t{0});
     },
     [](Binary& b, const Fixture& f) {
       // Three full bitmaps would be 3 * (bits - 1) addresses; what the small file can
       // hold (one per word) bounds them.
       EXPECT_LE(b.relocations().size(), 2 + f.size / f.W);
       EXPECT_GE(b.relocations().size(), 2u + 3u);
     }},
    {"relr_over_the_whole_file",
     [](Fixture& f) {
       f.set_section(2, f.off.sh_offset, 0);
       f.set_section(2, f.off.sh_size, f.size & ~(f.W - 1));
     },
     [](Binary& b, const Fixture& f) { EXPECT_LE(b.relocations().size(), 2 + f.size / f.W); }},
    {"relr_size_huge",
     [](Fixture& f) { f.set_section(2, f.off.sh_size, f.is64 ? uint64_t{1} << 62 : 0xfffffff0); },
     kOnlyRel},
    {"rel_entry_size_wrong", [](Fixture& f) { f.set_section(1, f.off.sh_entsize, 7); }, kOnlyRelr},
    {"rel_table_past_end", [](Fixture& f) { f.set_section(1, f.off.sh_offset, f.size - 1); },
     kOnlyRelr},
    {"rel_size_not_a_multiple",
     [](Fixture& f) { f.set_section(1, f.off.sh_size, 2 * f.relsize - 1); },
     [](Binary& b, const Fixture& f) {
       // One byte short of two entries: 47 / 24 or 15 / 8 leaves one whole entry, and the cut
       // second one is dropped.
       expect_relocations(b, pick(f, {0, 2, 3, 4, 5}));
     }},
    {"dynamic_rel_size_huge",
     [](Fixture& f) {
       f.drop_section_headers();
       f.set_dynamic(1, f.is64 ? DT_RELASZ : DT_RELSZ, f.is64 ? uint64_t{1} << 62 : 0xfffffff0);
     },
     kOnlyRelr},
    {"dynamic_relr_unmapped",
     [](Fixture& f) {
       // 0x10 lies below kBase, in no PT_LOAD, so it has no file offset and the table is skipped.
       f.drop_section_headers();
       f.set_dynamic(3, DT_RELR, 0x10);
     },
     kOnlyRel},
    {"dynamic_jmprel_inside_rel",
     [](Fixture& f) {
       f.drop_section_headers();
       // Entries 3 to 5 held the RELR tags, so that table disappears. The second relocation is now
       // described by two tables and must be reported once.
       f.set_dynamic(3, DT_JMPREL, kBase + f.rel + f.relsize);  // the second entry
       f.set_dynamic(4, DT_PLTRELSZ, f.relsize);
       f.set_dynamic(5, DT_PLTREL, f.is64 ? DT_RELA : DT_REL);
     },
     kOnlyRel},
    {"dynamic_without_null",
     [](Fixture& f) {
       f.drop_section_headers();
       f.set_dynamic(6, DT_DEBUG, 0);  // where DT_NULL was
     },
     [](Binary& b, const Fixture& f) {
       // With no DT_NULL the end of the segment ends the table, so the seventh entry is counted as
       // well.
       EXPECT_EQ(b.dynamic_entries().size(), 7u);
       expect_relocations(b, f.relocations);
     }},
    {"dynamic_segment_past_end",
     [](Fixture& f) {
       f.drop_section_headers();
       // Skips the first program header to reach p_filesz of PT_DYNAMIC.
       f.set(f.phoff + (f.is64 ? 56 : 32) + f.off.ph_filesz, f.size * 4,
             static_cast<unsigned>(f.W));
     },
     [](Binary& b, const Fixture&) {
       EXPECT_TRUE(b.dynamic_entries().empty());
       EXPECT_TRUE(b.relocations().empty());
     }},
};

const Variant kVariants[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Each mutation runs with each variant, on a fixture of its own, so no change carries over from
// one case to the next.
class Crafted : public ::testing::TestWithParam<std::tuple<Variant, Mutation>> {};

TEST_P(Crafted, ParsesToNullOrAConsistentObject) {
  const auto& [variant, mutation] = GetParam();
  Fixture fixture(variant);
  mutation.mutate(fixture);
  auto binary = Parser::parse(fixture.bytes);
  // A row with nullptr gives an empty std::function, which tests as false.
  if (!mutation.check) {
    EXPECT_EQ(binary, nullptr);
    return;
  }
  ASSERT_NE(binary, nullptr);
  // Runs before the row's own check, so that even rows with kAnything verify something.
  quor_test::expect_consistent(*binary, fixture.bytes.size());
  mutation.check(*binary, fixture);
}

INSTANTIATE_TEST_SUITE_P(ELF, Crafted,
                         ::testing::Combine(::testing::ValuesIn(kVariants),
                                            ::testing::ValuesIn(kMutations)),
                         [](const auto& p) {
                           return variant_name(std::get<0>(p.param)) + "_" +
                                  std::get<1>(p.param).name;
                         });

class CraftedVariant : public ::testing::TestWithParam<Variant> {};

// Every prefix: null while the header is incomplete, then a consistent object.
TEST_P(CraftedVariant, EveryTruncationParses) {
  const Fixture fixture(GetParam());
  const size_t header = fixture.is64 ? 64 : 52;
  // Includes 0, the empty input, and the full size, the intact image.
  for (size_t n = 0; n <= fixture.bytes.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "first " << n << " bytes");
    const std::vector<uint8_t> prefix(fixture.bytes.begin(),
                                      fixture.bytes.begin() + static_cast<long>(n));
    auto binary = Parser::parse(prefix);
    // The header alone is enough for an object: tables that are cut off must leave it without
    // them, not make it null.
    ASSERT_EQ(binary == nullptr, n < header);
    if (binary) quor_test::expect_consistent(*binary, n);
  }
}

// One flipped byte at every position, through every value class that matters.
TEST_P(CraftedVariant, EverySingleByteCorruptionParses) {
  const Fixture fixture(GetParam());
  for (size_t at = 0; at < fixture.bytes.size(); ++at) {
    for (uint8_t value :
         {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7f}, uint8_t{0x80}, uint8_t{0xff}}) {
      std::vector<uint8_t> bytes = fixture.bytes;
      bytes[at] = value;
      auto binary = Parser::parse(bytes);
      // Null is accepted, since a changed magic, class or byte order is rightly refused; whatever
      // does parse must be consistent.
      if (binary) quor_test::expect_consistent(*binary, bytes.size());
    }
  }
}

// Section headers may all name one long string; the names they get stay within a
// small multiple of the file instead of growing with headers times length.
TEST_P(CraftedVariant, ManySectionsNamingOneLongStringStayBounded) {
  Fixture f(GetParam());
  // Taken before anything is appended, so the string starts at the old end of the file.
  const uint64_t blob = f.bytes.size(), length = 4000, count = 200;
  f.writer().at(blob).text(std::string(length, 'a')).u8(0);
  // Section 1 is the string table itself. With every name at offset 0, full copies would take 200
  // * 4000 = 800000 bytes, while twice the ELF64 file is 35072.
  f.repeat_section(count, SHT_STRTAB, blob, length + 1, 0, 1);
  auto binary = Parser::parse(f.bytes);
  ASSERT_NE(binary, nullptr);
  ASSERT_EQ(binary->sections().size(), count);
  EXPECT_EQ(binary->sections()[1].name(), std::string(length, 'a'));
  uint64_t total = 0;
  for (const auto& section : binary->sections()) total += section.name().size();
  EXPECT_LE(total, 2 * f.bytes.size());
  quor_test::expect_consistent(*binary, f.bytes.size());
}

// Many relocation sections over one table that spans the whole file: together they
// yield what the file can hold once, not once per header.
TEST_P(CraftedVariant, ManySectionsOverOneTableStayBounded) {
  Fixture f(GetParam());
  const uint64_t count = 300;
  // Must be worked out before repeat_section() moves the end, as the span includes the table that
  // call appends; the assertion below confirms the prediction.
  const uint64_t total = f.aligned_end() + count * f.shsize;
  // Rounded down to whole entries: in ELF64 19928 bytes hold 830 entries of 24 bytes, or 19920.
  const uint64_t span = total - total % f.relsize;
  f.repeat_section(count, f.is64 ? SHT_RELA : SHT_REL, 0, span, f.relsize, 0);
  ASSERT_EQ(f.bytes.size(), total);
  auto binary = Parser::parse(f.bytes);
  ASSERT_NE(binary, nullptr);
  ASSERT_EQ(binary->sections().size(), count);
  EXPECT_EQ(binary->relocations().size(), span / f.relsize);
  quor_test::expect_consistent(*binary, f.bytes.size());
}

TEST_P(CraftedVariant, ReadsTheSameFromAFile) {
  const Fixture fixture(GetParam());
  // The variant is part of the name, so the four cases do not write to the same file.
  const std::string path =
      support::write_file("crafted_" + variant_name(GetParam()), fixture.bytes);
  EXPECT_TRUE(QUOR::ELF::is_elf(path));
  auto binary = Parser::parse(path);
  ASSERT_NE(binary, nullptr);
  expect_relocations(*binary, fixture.relocations);
  // The format-independent parser hands the same file to the ELF parser.
  auto generic = QUOR::Parser::parse(path);
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(generic->format(), QUOR::FORMATS::ELF);
  EXPECT_EQ(generic->imagebase(), kBase);
}

INSTANTIATE_TEST_SUITE_P(ELF, CraftedVariant, ::testing::ValuesIn(kVariants),
                         [](const auto& p) { return variant_name(p.param); });

struct FormatTest {
  const char* name;
  std::string bytes;  // the file's contents; "<missing>" and "<folder>" stand for no file
  bool is_elf;
};
void PrintTo(const FormatTest& t, std::ostream* os) { *os << t.name; }

// Contents with null characters need an explicit length, or the string would end at the first one.
// "\x7f" stands apart from "ELF" because E is a hexadecimal digit and would be read as part of the
// escape.
const FormatTest kFormatTests[] = {
    {"elf64_lsb",
     std::string("\x7f"
                 "ELF\x02\x01\x01",
                 7),
     true},
    {"elf32_msb",
     std::string("\x7f"
                 "ELF\x01\x02",
                 6),
     true},
    {"class_zero",
     std::string("\x7f"
                 "ELF\x00\x01\x01",
                 7),
     false},
    {"class_three",
     std::string("\x7f"
                 "ELF\x03\x01\x01",
                 7),
     false},
    {"data_zero",
     std::string("\x7f"
                 "ELF\x02\x00\x01",
                 7),
     false},
    {"data_three",
     std::string("\x7f"
                 "ELF\x02\x03\x01",
                 7),
     false},
    {"magic_only",
     std::string("\x7f"
                 "ELF",
                 4),
     false},
    {"empty", "", false},
    {"pe_file", "MZ\x90\x00", false},
    {"text", "#!/bin/sh\necho hi\n", false},
    {"missing", "<missing>", false},
    {"folder", "<folder>", false},
};

class FormatTests : public ::testing::TestWithParam<FormatTest> {};

TEST_P(FormatTests, IsElfAndParseAgree) {
  const FormatTest& t = GetParam();
  const std::string name = std::string("format_") + t.name;
  std::string path = support::scratch_path(name);
  if (t.bytes == "<folder>") {
    // The path exists but cannot be read as a file, which must give false and null just as a
    // missing path does.
    std::filesystem::create_directories(path);
  } else if (t.bytes != "<missing>") {
    path = support::write_file(name, t.bytes);
  }
  EXPECT_EQ(QUOR::ELF::is_elf(path), t.is_elf);
  // Too short for a header in every case, so no row parses.
  EXPECT_EQ(Parser::parse(path), nullptr);
  EXPECT_EQ(QUOR::Parser::parse(path), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ELF, FormatTests, ::testing::ValuesIn(kFormatTests), support::CaseName());

}  // namespace
