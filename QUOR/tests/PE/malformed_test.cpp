// Hostile and truncated images: the parser gives an empty pointer or a consistent
// object, never a read outside the file, never a blowup. Run under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PE/crafted.hpp"
#include "QUOR/PE.hpp"
#include "common/toolchain.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;
using namespace QUOR::PE::unwind_aarch64;
using namespace quor_test::support;

/// Reads everything the object offers, so that the sanitizers see any dangling part.
size_t walk(QUOR::PE::Binary& binary) {
  // The sum has no meaning of its own; adding every value to it gives each read a use.
  size_t seen = binary.imagebase() + binary.nb_sections();
  for (auto& section : binary.sections()) seen += section.name().size();
  // A directory table may hold fewer than 16 entries, so each pointer is tested before it is read.
  for (uint32_t i = 0; i < 16; ++i) {
    if (auto* dir = binary.data_directory(static_cast<QUOR::PE::DataDirectory::TYPES>(i))) {
      seen += dir->RVA() + dir->size();
    }
  }
  if (auto* lc = binary.load_configuration()) {
    seen += lc->size() + lc->uma_function_pointers().value_or(0);
    if (auto* ci = lc->code_integrity()) seen += ci->catalog_offset();
    if (auto* chpe = lc->chpe_metadata()) seen += chpe->version();
  }
  for (auto& entry : binary.exceptions()) {
    seen += entry.rva() + entry.offset();
    // The cast gives null for entries of another kind, such as packed ones, which have no scopes
    // or codes to read.
    if (auto* unpacked = QUOR::PE::exception_cast<UnpackedFunction>(&entry)) {
      for (const auto& scope : unpacked->epilog_scopes()) seen += scope.start_index;
      for (uint8_t byte : unpacked->unwind_code()) seen += byte;
    }
  }
  seen += binary.offset_to_virtual_address(DATA_OFFSET).has_value();
  return seen;
}

// One data block holds a load configuration at 0, CHPE metadata at 0x300, one exception entry at
// 0x380 and its record at 0x390, so that walk reaches each of these decoders from a single image.
CraftedImage rich_image() {
  CraftedImage image;
  image.machine = 0xaa64;
  auto& d = image.data;
  put32(d, 0, 0x200);                                 // load configuration
  // This field holds a virtual address, so the image base is added; the directories and the
  // exception entry hold RVAs.
  put64(d, 200, image.imagebase + DATA_RVA + 0x300);  // CHPE metadata pointer
  put32(d, 0x300, 2);
  put32(d, 0x380, 0x2000);  // one unpacked entry...
  // The low two bits of this word are the entry's flag. An aligned RVA leaves them 0, which marks
  // an entry with a record of its own.
  put32(d, 0x384, DATA_RVA + 0x390);
  // Two scopes and one code word put the parts at fixed places: the header at 0x390, the scopes at
  // 0x394 and 0x398, the codes at 0x39c, and the handler's RVA at 0x3a0, where the next line
  // writes it. Changing a count here moves the handler.
  put32(d, 0x390, 8 | (1u << 20) | (2u << 22) | (1u << 27));  // ...with scopes, codes, handler
  put32(d, 0x3a0, 0x3000);
  image.directories[10] = {DATA_RVA, 0x200};
  image.directories[3] = {DATA_RVA + 0x380, 8};
  return image;
}

TEST(Malformed, EveryTruncationParsesOrFailsCleanly) {
  const auto whole = build(rich_image());
  auto full = Parser::parse(whole);
  ASSERT_NE(full, nullptr);
  // The whole image must reach both the CHPE and the exception decoder; otherwise the loop below
  // could pass without running them.
  ASSERT_NE(full->load_configuration()->chpe_metadata(), nullptr);
  ASSERT_EQ(full->exceptions().size(), 1u);
  for (size_t n = 0; n <= whole.size(); ++n) {
    // Each prefix gets a vector of its own, so that a read past the cut leaves the allocation and
    // the sanitizer sees it, instead of landing in the rest of the whole image.
    const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<long>(n));
    auto binary = Parser::parse(prefix);
    if (binary) {
      // The check goes one way: whatever parses must also be recognised, but a prefix that is
      // recognised may still fail to parse.
      EXPECT_TRUE(QUOR::PE::is_pe(prefix)) << n;
      walk(*binary);
    }
  }
}

TEST(Malformed, HostileHeaderFieldsGiveConsistentObjects) {
  struct Patch {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    // False for the patches that make the PE header unreachable or the optional header's form
    // unknown. The others damage only parts that the parser has to do without.
    bool parses;
  } patches[] = {
      {"e_lfanew past the end", [](auto& b) { put32(b, 0x3c, 0xFFFFFFF0); }, false},
      {"e_lfanew at the last bytes", [](auto& b) { put32(b, 0x3c, b.size() - 2); }, false},
      {"unknown optional-header magic", [](auto& b) { put16(b, OPTIONAL_HEADER, 0x107); }, false},
      {"huge section count", [](auto& b) { put16(b, COFF_HEADER + 2, 0xFFFF); }, true},
      {"huge NumberOfRvaAndSizes", [](auto& b) { put32(b, OPTIONAL_HEADER + 108, 0xFFFFFFFF); },
       true},
      {"optional header size 0", [](auto& b) { put16(b, COFF_HEADER + 16, 0); }, true},
      {"headers claim the whole address space",
       [](auto& b) { put32(b, OPTIONAL_HEADER + 60, 0xFFFFFFFF); }, true},
      {"exception table size 0xFFFFFFFF",
       [](auto& b) { put32(b, OPTIONAL_HEADER + 112 + 3 * 8 + 4, 0xFFFFFFFF); }, true},
      {"directories outside the file",
       [](auto& b) {
         // Entries are eight bytes, RVA first, so this changes the RVAs and keeps the sizes. For i
         // = 3 it writes at 136, while the exception table's size, patched above, is at 140.
         for (int i = 0; i < 16; ++i) put32(b, OPTIONAL_HEADER + 112 + 8 * i, 0xFFFFFF00);
       },
       true},
      {"section raw data outside the file",
       [](auto& b) { put32(b, OPTIONAL_HEADER + 240 + 20, 0xFFFFFFF0); }, true},
      {"section raw size 0xFFFFFFFF",
       [](auto& b) {
         // The section table starts 240 bytes into the optional header, after 112 bytes of fields
         // and 16 entries of 8. With the virtual size at 0, no smaller virtual size stands beside
         // the huge raw size.
         put32(b, OPTIONAL_HEADER + 240 + 8, 0);
         put32(b, OPTIONAL_HEADER + 240 + 16, 0xFFFFFFFF);
       },
       true},
      {"long section name past the string table",
       [](auto& b) {
         // A leading slash makes the rest of the name an offset into the string table. That table
         // follows the symbols, 18 bytes each, so the two fields below place it at 0xFFFFFFF0 + 18
         // * 0xFFFFFFFF, a sum that does not fit in 32 bits.
         b[OPTIONAL_HEADER + 240] = '/';
         b[OPTIONAL_HEADER + 241] = '9';
         put32(b, COFF_HEADER + 8, 0xFFFFFFF0);
         put32(b, COFF_HEADER + 12, 0xFFFFFFFF);
       },
       true},
  };
  for (const auto& patch : patches) {
    SCOPED_TRACE(patch.what);
    auto bytes = build(rich_image());
    patch.apply(bytes);
    auto binary = Parser::parse(bytes);
    EXPECT_EQ(binary != nullptr, patch.parses);
    if (binary) walk(*binary);
    const std::string path = write_file("patched.exe", std::string(bytes.begin(), bytes.end()));
    // Here is_pe and the parser must agree both ways, and is_pe reads the image from a file rather
    // than from memory.
    EXPECT_EQ(QUOR::PE::is_pe(path), patch.parses);
  }
}

TEST(Malformed, EntriesSharingAHugeRecordDoNotMultiplyIt) {
  // 20000 entries point to one extended record with 65535 epilog scopes and 255 code
  // words: decoding each in full would copy gigabytes. It is decoded once, and every
  // entry reads that one copy.
  CraftedImage image;
  image.machine = 0xaa64;
  constexpr uint32_t entries = 20000;
  constexpr uint32_t xdata = entries * 8;
  for (uint32_t i = 0; i < entries; ++i) {
    put32(image.data, 8 * i, 0x100000 + 4 * i);
    put32(image.data, 8 * i + 4, DATA_RVA + xdata);
  }
  // The scope and code-word counts in the top ten bits are 0, which moves both counts to the
  // second word: 16 bits of scopes, then 8 bits of code words.
  put32(image.data, xdata, 0x100);
  put32(image.data, xdata + 4, 0xFFFF | (0xFFu << 16));
  // Two header words, 65535 scopes and 255 code words of four bytes each make 263168 bytes, so the
  // record ends exactly where the data ends.
  image.data.resize(xdata + 8 + 0xFFFF * 4 + 0xFF * 4);
  image.directories[3] = {DATA_RVA, xdata};

  auto binary = Parser::parse(build(image));
  ASSERT_NE(binary, nullptr);
  auto list = binary->exceptions();
  ASSERT_EQ(list.size(), entries);
  const auto& first = static_cast<const UnpackedFunction&>(list[0]);
  EXPECT_EQ(first.epilog_scopes().size(), 0xFFFFu);
  EXPECT_EQ(first.unwind_code().size(), 0xFFu * 4);
  size_t copies = 0;
  for (auto& entry : list) {
    const auto& unpacked = static_cast<const UnpackedFunction&>(entry);
    EXPECT_EQ(unpacked.xdata_rva(), DATA_RVA + xdata);
    // The addresses are compared, not the contents: equal bytes in a second buffer would still
    // count as a copy.
    copies += unpacked.epilog_scopes().data() != first.epilog_scopes().data() ||
              unpacked.unwind_code().data() != first.unwind_code().data();
  }
  EXPECT_EQ(copies, 0u);
}

// Section headers may all name one long string of the COFF string table; the names
// they get stay within a small multiple of the file instead of growing with headers
// times length.
TEST(Malformed, ManySectionsNamingOneLongStringStayBounded) {
  constexpr uint64_t table = OPTIONAL_HEADER + 240, count = 2000, length = 4000;
  constexpr uint64_t strings = table + count * 40;
  auto bytes = build(CraftedImage{});
  put16(bytes, COFF_HEADER + 2, count);
  put32(bytes, COFF_HEADER + 8, strings);  // PointerToSymbolTable; no symbols
  put32(bytes, COFF_HEADER + 12, 0);
  bytes.resize(strings);
  // This wipes the old section headers and data, so that each new header is zero apart from its
  // name.
  std::fill(bytes.begin() + table, bytes.end(), 0);
  // Offset 4 is the first byte after the string table's own four-byte size.
  for (uint64_t i = 0; i < count; ++i) put16(bytes, table + 40 * i, '/' | '4' << 8);  // "/4"
  put32(bytes, strings, 4 + length + 1);  // the string table's size, then the one name
  // resize gives the value only to the bytes it adds. The size field is already in place, so
  // exactly 4000 letters follow it.
  bytes.resize(strings + 4 + length, 'a');
  bytes.push_back(0);

  auto binary = Parser::parse(bytes);
  ASSERT_NE(binary, nullptr);
  ASSERT_EQ(binary->nb_sections(), count);
  EXPECT_EQ(binary->sections()[0].name(), std::string(length, 'a'));
  // Full names for every header would come to 2000 * 4000 = 8000000 bytes, from headers and
  // strings that take 84005.
  uint64_t total = 0;
  for (auto& section : binary->sections()) total += section.name().size();
  // The short names, at most eight bytes each, come on top.
  EXPECT_LE(total, 2 * bytes.size() + 8 * count);
  walk(*binary);
}

TEST(Malformed, NotAFile) {
  EXPECT_EQ(Parser::parse(std::string("/nonexistent/image.exe")), nullptr);
  // A directory exists and can be opened on Linux, but its bytes cannot be read, so it fails at a
  // later step than a missing file.
  EXPECT_EQ(Parser::parse(scratch_dir()), nullptr);
  EXPECT_FALSE(QUOR::PE::is_pe(std::string("/nonexistent/image.exe")));
  EXPECT_FALSE(QUOR::PE::is_pe(scratch_dir()));
  EXPECT_EQ(Parser::parse(std::vector<uint8_t>{}), nullptr);
}

}  // namespace
}  // namespace quor_pe_test
