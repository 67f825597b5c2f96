// Exception entries of crafted images: the ARM64 forms no toolchain here makes (flag
// 2, flag 3, extended .xdata headers, records without codes) and x86-64 records of
// version 2.
#include <gtest/gtest.h>

#include "PE/crafted.hpp"
#include "PE/fixtures.hpp"
#include "QUOR/PE.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;
using namespace QUOR::PE::unwind_aarch64;
using Flag = RuntimeFunctionAArch64::PACKED_FLAGS;

// Copies the view into a vector, which GoogleTest can compare with a literal list and print on
// failure.
std::vector<uint8_t> bytes(QUOR::span<uint8_t> view) { return {view.begin(), view.end()}; }

TEST(ArmExceptions, EveryEntryKeepsItsPlaceAndItsForm) {
  auto binary = Parser::parse(arm64_functions_image());
  ASSERT_NE(binary, nullptr);
  // The rows follow the table and not the addresses: 0x2400 comes first, so a parser that sorted
  // or dropped entries would fail. Two lengths are the largest their fields can hold, 0x7ff * 4 =
  // 8188 bytes for a packed entry and 0x3FFFF * 4 = 1048572 for an unpacked one.
  struct Expected {
    uint32_t rva;
    Flag flag;
    uint32_t length;
  } expected[] = {
      {0x2400, Flag::RESERVED, 0},
      {0x2000, Flag::PACKED, 64},
      {0x2100, Flag::PACKED_FRAGMENT, 0x7ff * 4},
      {0x2200, Flag::UNPACKED, 0x100},
      {0x2300, Flag::UNPACKED, 0x3FFFF * 4},
      {0x2080, Flag::UNPACKED, 32},
      {0x2500, Flag::UNPACKED, 0},
  };
  auto entries = binary->exceptions();
  ASSERT_EQ(entries.size(), std::size(expected));
  size_t i = 0;
  for (ExceptionInfo& entry : entries) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entry.arch(), ExceptionInfo::ARCH::ARM64);
    EXPECT_EQ(static_cast<uint32_t>(entry.arch()), 1u);
    EXPECT_EQ(entry.rva(), expected[i].rva);
    // ARM64 entries take 8 bytes each, so the reserved entry must still count for the later
    // offsets to be right.
    EXPECT_EQ(entry.offset(), DATA_OFFSET + 8 * i);
    auto& arm64 = static_cast<RuntimeFunctionAArch64&>(entry);
    EXPECT_EQ(arm64.flag(), expected[i].flag);
    EXPECT_EQ(arm64.length(), expected[i].length);
    ++i;
  }

  // Index 1 is the PACKED row of the table above; the cast depends on that order.
  const auto& packed = static_cast<const PackedFunction&>(entries[1]);
  EXPECT_EQ(packed.reg_F(), 1);
  EXPECT_EQ(packed.reg_I(), 2);
  EXPECT_EQ(packed.H(), 1);
  EXPECT_EQ(packed.CR(), 3);
  // The frame size is stored in units of 16 bytes, so a field of 5 is reported as 80.
  EXPECT_EQ(packed.frame_size(), 80u);
}

TEST(ArmExceptions, UnpackedRecordsDecodeTheirParts) {
  auto binary = Parser::parse(arm64_functions_image());
  ASSERT_NE(binary, nullptr);
  auto entries = binary->exceptions();

  // Indices 3 to 6 are the UNPACKED rows of the previous test, each with a differently shaped
  // record.
  const auto& no_codes = static_cast<const UnpackedFunction&>(entries[3]);
  EXPECT_EQ(no_codes.xdata_rva(), DATA_RVA + XDATA_NO_CODES);
  EXPECT_TRUE(no_codes.E());
  EXPECT_FALSE(no_codes.is_extended());
  // With E set, the single epilog is described in the header itself, so no scope words follow.
  EXPECT_TRUE(no_codes.epilog_scopes().empty());
  EXPECT_TRUE(no_codes.unwind_code().empty());
  EXPECT_EQ(no_codes.epilog_scopes_offset(), DATA_OFFSET + XDATA_NO_CODES + 4);
  // With no scopes in between, the codes would start where the scopes would, right after the one
  // header word.
  EXPECT_EQ(no_codes.unwind_code_offset(), DATA_OFFSET + XDATA_NO_CODES + 4);
  EXPECT_EQ(no_codes.exception_handler_offset(), 0u);

  const auto& extended = static_cast<const UnpackedFunction&>(entries[4]);
  EXPECT_TRUE(extended.is_extended());
  ASSERT_EQ(extended.epilog_scopes().size(), 2u);
  // The scope stores its start in 4-byte instructions, so a field of 3 gives 12 bytes.
  EXPECT_EQ(extended.epilog_scopes()[0].start_offset, 12u);
  EXPECT_EQ(extended.epilog_scopes()[0].reserved, 1);
  EXPECT_EQ(extended.epilog_scopes()[0].start_index, 4);
  EXPECT_EQ(extended.epilog_scopes()[1].start_offset, 36u);
  EXPECT_EQ(extended.epilog_scopes()[1].start_index, 8);
  ASSERT_EQ(extended.unwind_code().size(), 12u);
  EXPECT_EQ(extended.unwind_code().front(), 0xe0);
  EXPECT_EQ(extended.unwind_code().back(), 0xeb);
  EXPECT_EQ(extended.epilog_scopes_offset(), DATA_OFFSET + XDATA_EXTENDED + 8);
  // Two header words take 8 bytes and two scopes of 4 bytes take 8 more, which puts the codes at
  // 16.
  EXPECT_EQ(extended.unwind_code_offset(), DATA_OFFSET + XDATA_EXTENDED + 16);

  const auto& handler = static_cast<const UnpackedFunction&>(entries[5]);
  EXPECT_TRUE(handler.X());
  EXPECT_EQ(handler.exception_handler(), 0x3000u);
  // One header word, one scope and one word of codes come before the handler: 4 + 4 + 4 = 12.
  EXPECT_EQ(handler.exception_handler_offset(), DATA_OFFSET + XDATA_HANDLER + 12);
  EXPECT_EQ(bytes(handler.unwind_code()), (std::vector<uint8_t>{0xe1, 0x83, 0xe4, 0xe4}));
  ASSERT_EQ(handler.epilog_scopes().size(), 1u);
  EXPECT_EQ(handler.epilog_scopes()[0].start_offset, 20u);

  const auto& outside = static_cast<const UnpackedFunction&>(entries[6]);
  // The RVA is reported as the entry gives it even though nothing can be read there. The parts
  // that would come from the record stay empty, and their offset is 0.
  EXPECT_EQ(outside.xdata_rva(), 0x80000u);
  EXPECT_TRUE(outside.unwind_code().empty());
  EXPECT_TRUE(outside.epilog_scopes().empty());
  EXPECT_EQ(outside.unwind_code_offset(), 0u);
}

TEST(ArmExceptions, XdataLeftAloneWhenTheParserIsToldSo) {
  QUOR::PE::ParserConfig config;
  config.parse_arm64_xdata = false;
  auto binary = Parser::parse(arm64_functions_image(), config);
  ASSERT_NE(binary, nullptr);
  const auto& handler = static_cast<const UnpackedFunction&>(binary->exceptions()[5]);
  EXPECT_EQ(handler.xdata_rva(), DATA_RVA + XDATA_HANDLER);
  // An unpacked entry keeps its length in the .xdata record, so without that record the length is
  // 0; the same entry gives 32 when the record is read.
  EXPECT_EQ(handler.length(), 0u);
  EXPECT_FALSE(handler.X());

  config.parse_exceptions = false;
  EXPECT_TRUE(Parser::parse(arm64_functions_image(), config)->exceptions().empty());
}

TEST(X64Exceptions, VersionTwoAndChainedRecordsDecode) {
  CraftedImage image;
  auto& d = image.data;
  // Each row is begin, end and unwind RVA. The section starts at DATA_RVA, so DATA_RVA + 0x100
  // names the record written at data offset 0x100 below.
  const uint32_t pdata[][3] = {
      {0x2000, 0x2040, DATA_RVA + 0x100},
      {0x2040, 0x2080, DATA_RVA + 0x120},
      {0x2080, 0x2090, 0x70000},           // UNWIND_INFO outside the file
      {0x3000, 0x2000, DATA_RVA + 0x100},  // ends before it begins
  };
  for (size_t i = 0; i < std::size(pdata); ++i) {
    for (size_t w = 0; w < 3; ++w) put32(d, 12 * i + 4 * w, pdata[i][w]);
  }
  image.directories[3] = {DATA_RVA, static_cast<uint32_t>(12 * std::size(pdata))};
  // Version 2, EHANDLER, three slots (an epilog code among them), frame register 2 at 0x50.
  put32(d, 0x100, 0x52030400 | 0x02 | (1 << 3));
  // Little-endian order turns this word and the next half-word into 06 01 06 00 04 32, the six
  // bytes of three slots that raw_opcodes must return.
  put32(d, 0x104, 0x00060106);
  put16(d, 0x108, 0x3204);
  // The slot array is padded to an even count, so three slots occupy four places: 0x104 + 4 * 2 =
  // 0x10c.
  put32(d, 0x10c, 0x5000);
  // Version 1, CHAININFO, one slot.
  put32(d, 0x120, 0x00010001 | (4 << 3));
  put16(d, 0x124, 0x0204);
  // One slot is padded to two, which puts the parent's entry at 0x124 + 4 = 0x128. It has the same
  // three words as a table row.
  put32(d, 0x128, 0x1000);
  put32(d, 0x12c, 0x1010);
  put32(d, 0x130, 0x1100);

  auto binary = Parser::parse(build(image));
  ASSERT_NE(binary, nullptr);
  auto entries = binary->exceptions();
  ASSERT_EQ(entries.size(), 4u);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].arch(), ExceptionInfo::ARCH::X86_64);
    EXPECT_EQ(entries[i].offset(), DATA_OFFSET + 12 * i);
  }

  const auto& v2 = static_cast<const RuntimeFunctionX64&>(entries[0]);
  EXPECT_EQ(v2.size(), 0x40u);
  ASSERT_NE(v2.unwind_info(), nullptr);
  EXPECT_EQ(v2.unwind_info()->version, 2);
  EXPECT_EQ(v2.unwind_info()->flags, RuntimeFunctionX64::EHANDLER);
  EXPECT_EQ(v2.unwind_info()->sizeof_prologue, 4);
  EXPECT_EQ(v2.unwind_info()->count_opcodes, 3);
  EXPECT_EQ(v2.unwind_info()->frame_reg, 2);
  // The stored nibble is 5 and counts units of 16 bytes, giving 0x50.
  EXPECT_EQ(v2.unwind_info()->frame_reg_offset, 0x50);
  EXPECT_EQ(bytes(v2.unwind_info()->raw_opcodes),
            (std::vector<uint8_t>{0x06, 0x01, 0x06, 0x00, 0x04, 0x32}));
  EXPECT_EQ(v2.unwind_info()->handler, 0x5000u);

  const auto& chained = static_cast<const RuntimeFunctionX64&>(entries[1]);
  ASSERT_NE(chained.unwind_info(), nullptr);
  // What follows the codes is either a handler or a chained entry, as the flags say, so CHAININFO
  // must leave the handler unset.
  EXPECT_FALSE(chained.unwind_info()->handler.has_value());
  ASSERT_TRUE(chained.unwind_info()->chained.has_value());
  EXPECT_EQ(chained.unwind_info()->chained->rva_start, 0x1000u);
  EXPECT_EQ(chained.unwind_info()->chained->unwind_rva, 0x1100u);

  // A record that cannot be reached costs the entry only its unwind information; the entry itself
  // stays in the list.
  EXPECT_EQ(static_cast<const RuntimeFunctionX64&>(entries[2]).unwind_info(), nullptr);
  // The end lies below the beginning. A plain 32-bit subtraction, 0x2000 - 0x3000, would wrap to
  // 0xFFFFF000, and the size must be 0 instead.
  EXPECT_EQ(static_cast<const RuntimeFunctionX64&>(entries[3]).size(), 0u);
}

}  // namespace
}  // namespace quor_pe_test
