// Headers of crafted images: the machine, the form, the data-directory table and the
// offset-to-address mapping.
#include <gtest/gtest.h>

#include "PE/crafted.hpp"
#include "QUOR/PE.hpp"

namespace quor_pe_test {
namespace {

using QUOR::ARCHITECTURES;
using QUOR::PE::DataDirectory;
using QUOR::PE::Parser;

// Each row pairs a machine with a form, and the generic architecture must follow from the machine
// alone: 0xa641 and 0xa64e both count as ARM64, zero is UNKNOWN, and 0x5064 is OTHER.
TEST(Headers, MachineAndFormGiveTheGenericView) {
  struct Row {
    uint16_t machine;
    bool pe32_plus;
    ARCHITECTURES arch;
  } rows[] = {
      {0x8664, true, ARCHITECTURES::X86_64}, {0x14c, false, ARCHITECTURES::X86},
      {0xaa64, true, ARCHITECTURES::ARM64},  {0xa641, true, ARCHITECTURES::ARM64},
      {0xa64e, true, ARCHITECTURES::ARM64},  {0x1c4, false, ARCHITECTURES::ARM},
      {0x0, true, ARCHITECTURES::UNKNOWN},   {0x5064, true, ARCHITECTURES::OTHER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.machine);
    CraftedImage image;
    image.machine = row.machine;
    image.pe32_plus = row.pe32_plus;
    image.imagebase = row.pe32_plus ? 0x1'8000'0000 : 0x40'0000;
    image.data.assign(0x40, 0xcc);
    const auto bytes = build(image);
    EXPECT_TRUE(QUOR::PE::is_pe(bytes));
    auto binary = Parser::parse(bytes);
    // ASSERT rather than EXPECT, since the checks below dereference the pointer.
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->format(), QUOR::FORMATS::PE);
    EXPECT_EQ(binary->architecture(), row.arch);
    EXPECT_EQ(binary->is_64bit(), row.pe32_plus);
    EXPECT_EQ(binary->imagebase(), image.imagebase);
    EXPECT_EQ(binary->machine(), row.machine);
  }
}

// A directory exists exactly when its index is below the declared count: with 10 the load
// configuration (index 10) is missing, with 11 it is the last one. The count 0xFFFFFFFF must still
// yield no more than MAX_ENTRIES entries.
TEST(Headers, DirectoryTableEndsWhereNumberOfRvaAndSizesSays) {
  for (uint32_t count : {0u, 3u, 10u, 11u, 16u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    CraftedImage image;
    image.number_of_rva_and_sizes = count;
    // Neither value fits the image; parsing must succeed anyway and report both unchanged.
    image.directories[10] = {0x80001234, 0xFFFFFFFF};
    auto binary = Parser::parse(build(image));
    ASSERT_NE(binary, nullptr);
    for (uint32_t i = 0; i < DataDirectory::MAX_ENTRIES; ++i) {
      EXPECT_EQ(binary->data_directory(static_cast<DataDirectory::TYPES>(i)) != nullptr, i < count)
          << i;
    }
    // Null for the counts 0, 3 and 10, where the loop above has already checked its absence.
    if (const auto* lc = binary->data_directory(DataDirectory::TYPES::LOAD_CONFIG_TABLE)) {
      EXPECT_EQ(lc->RVA(), 0x80001234u);
      EXPECT_EQ(lc->size(), 0xFFFFFFFFu);
    }
  }
}

TEST(Headers, OffsetsMapThroughHeadersAndSections) {
  CraftedImage image;
  image.data.assign(0x100, 0);
  auto binary = Parser::parse(build(image));
  ASSERT_NE(binary, nullptr);
  const uint64_t base = image.imagebase;
  // A zero slide means the image's own base; a nonzero one replaces that base instead of being
  // added to it. The data is 0x100 bytes long, so offset 0xff is the last that maps, and the
  // all-ones offset checks that range arithmetic does not wrap.
  struct Row {
    uint64_t offset;
    uint64_t slide;
    std::optional<uint64_t> address;
  } rows[] = {
      {0x0, 0, base},
      {0x1ff, 0, base + 0x1ff},
      {DATA_OFFSET, 0, base + DATA_RVA},
      {DATA_OFFSET + 0xff, 0, base + DATA_RVA + 0xff},
      {DATA_OFFSET + 0x10, 0x7000'0000, 0x7000'0000 + DATA_RVA + 0x10},
      {DATA_OFFSET + 0x100, 0, std::nullopt},
      {~uint64_t{0}, 0, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.offset);
    auto va = binary->offset_to_virtual_address(row.offset, row.slide);
    // Stops on a mismatch, so that when va has a value, the row has one to compare.
    ASSERT_EQ(va.has_value(), row.address.has_value());
    if (va) {
      EXPECT_EQ(*va, *row.address);
    }
  }
  EXPECT_EQ(binary->rva_to_offset(DATA_RVA + 4), DATA_OFFSET + 4);
  // One past the last data byte has no file offset.
  EXPECT_EQ(binary->rva_to_offset(DATA_RVA + 0x100), std::nullopt);
}

}  // namespace
}  // namespace quor_pe_test
