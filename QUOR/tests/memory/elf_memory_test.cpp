// Peak memory of an ELF parse on the worst case a file can pose: a RELR table of
// bitmap words, each of which names 63 addresses. The parse may hold at most the
// bytes of the tables it reads, 32 bytes per relocation it keeps, and 1 MiB.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "QUOR/ELF.hpp"
#include "common/toolchain.hpp"
#include "memory/bound.hpp"
#include "memory/counting_allocator.hpp"

namespace {

namespace support = quor_test::support;
using quor_test::memory::kSlack;

void put(std::vector<uint8_t>& b, uint64_t at, uint64_t v, unsigned n) {
  if (b.size() < at + n) b.resize(at + n);
  for (unsigned i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An ELF64 little-endian x86-64 image: one PT_LOAD over the whole file, and a
// section table naming a RELR table of `words` words at 0x1000: an address, then
// bitmaps with every bit set.
std::vector<uint8_t> relr_image(uint64_t words) {
  constexpr uint64_t kTable = 0x1000;
  const std::string names("\0.relr.dyn\0.shstrtab\0", 21);
  const uint64_t strtab = kTable + 8 * words;
  const uint64_t shoff = (strtab + names.size() + 7) & ~uint64_t{7};
  const uint64_t size = shoff + 3 * 64;
  std::vector<uint8_t> b(size, 0);
  const uint8_t ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
  for (unsigned i = 0; i < sizeof ident; ++i) b[i] = ident[i];
  put(b, 16, 3, 2);      // ET_DYN
  put(b, 18, 62, 2);     // EM_X86_64
  put(b, 20, 1, 4);      // EV_CURRENT
  put(b, 32, 64, 8);     // e_phoff
  put(b, 40, shoff, 8);  // e_shoff
  put(b, 52, 64, 2);     // e_ehsize
  put(b, 54, 56, 2);     // e_phentsize
  put(b, 56, 1, 2);      // e_phnum
  put(b, 58, 64, 2);     // e_shentsize
  put(b, 60, 3, 2);      // e_shnum
  put(b, 62, 2, 2);      // e_shstrndx
  put(b, 64, 1, 4);      // PT_LOAD
  put(b, 64 + 16, 0x400000, 8);
  put(b, 64 + 32, size, 8);
  put(b, 64 + 40, size, 8);
  put(b, kTable, 0x400000, 8);
  for (uint64_t i = 1; i < words; ++i) put(b, kTable + 8 * i, ~uint64_t{0}, 8);
  for (size_t i = 0; i < names.size(); ++i) b[strtab + i] = static_cast<uint8_t>(names[i]);
  auto section = [&](unsigned index, uint32_t name, uint32_t type, uint64_t offset, uint64_t length,
                     uint64_t entsize) {
    const uint64_t at = shoff + 64 * index;
    put(b, at, name, 4);
    put(b, at + 4, type, 4);
    put(b, at + 24, offset, 8);
    put(b, at + 32, length, 8);
    put(b, at + 56, entsize, 8);
  };
  section(1, 1, 19, kTable, 8 * words, 8);  // SHT_RELR
  section(2, 11, 3, strtab, names.size(), 0);
  return b;
}

TEST(ElfMemory, RelrBitmapsCostTheirTablePlus32BytesARelocation) {
  const uint64_t words = uint64_t{1} << 19;  // a 4 MiB table
  const auto path = support::write_file("relr_bitmaps.elf", relr_image(words));
  const uint64_t table_bytes = 8 * words;

  quor_test::memory::PeakScope scope;
  auto binary = QUOR::ELF::Parser::parse(path);
  const uint64_t peak = scope.added_peak();
  ASSERT_NE(binary, nullptr);
  const uint64_t relocations = binary->relocations().size();
  // The bitmaps would name 63 addresses a word; the file holds one per word.
  EXPECT_GE(relocations, words);
  EXPECT_LE(relocations, (table_bytes + 0x2000) / 8);
  std::printf("RELR image of %llu bytes: %llu relocations, %llu bytes of peak memory\n",
              static_cast<unsigned long long>(table_bytes),
              static_cast<unsigned long long>(relocations), static_cast<unsigned long long>(peak));
  EXPECT_LE(peak, table_bytes + 32 * relocations + kSlack);
}

}  // namespace
