// A 32-bit target holds 32-bit addresses: what does not fit is left out with a
// warning naming its function or variable, what fits is written, and the file
// verifies either way.
#include <gtest/gtest.h>

#include "DWARF/dwarfdump.hpp"
#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/case_name.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace quor_test;
using support::have;
namespace tool = support::tool;

// The first address that needs 33 bits, 0x100000000; the highest one a 32-bit target can hold is
// 0xFFFFFFFF. The cast comes before the shift because shifting a 32-bit integer by 32 is
// undefined.
constexpr uint64_t k4G = uint64_t{1} << 32;

// Mixes items that fit in 32 bits with items that do not. Both target widths build from this same
// input, so any difference in the output comes from the address size alone.
void build(Editor& editor) {
  auto unit = editor.create_compilation_unit();
  auto int_type = unit->create_base_type("int", 4, editor::BaseType::ENCODING::SIGNED);
  // The start fits and the end does not. Cut to 32 bits the end would read 0x10, below the start,
  // so the pair has to go as a whole.
  unit->create_function("wraps")->set_low_high(0xFFFFFFF0, 0x100000010);
  unit->create_function("above")->set_address(k4G + 0x10);
  unit->create_function("fits")->set_low_high(0xFFFFFF00, 0xFFFFFFF0);
  // Only the second range is too high, which shows that ranges are dropped one by one and not as a
  // list.
  unit->create_function("some_ranges")->set_ranges({{0x1000, 0x1010}, {k4G, k4G + 0x10}});
  auto parts = unit->create_function("parts");
  parts->set_low_high(0x2000, 0x2100);
  // The end is exclusive, so the last byte of this block, 0xFFFFFFFF, is still addressable. The
  // end itself needs 33 bits, and that is enough to leave the block out.
  parts->add_lexical_block(0x2010, k4G);
  parts->add_lexical_block(0x2020, 0x2030);
  parts->add_label(k4G + 1, "far");
  parts->add_label(0x2040, "near");
  unit->create_variable("high_global")->set_addr(k4G).set_type(*int_type);
  unit->create_variable("low_global")->set_addr(0x3000).set_type(*int_type);
}

struct Target {
  const char* name;
  QUOR::ARCHITECTURES arch;
};
// GoogleTest finds this through the namespace of Target and shows the name in failure messages
// instead of raw bytes.
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class ThirtyTwoBit : public testing::TestWithParam<Target> {};

TEST_P(ThirtyTwoBit, LeavesOutWhatDoesNotFitAndVerifies) {
  if (!have(tool::llvm_dwarfdump)) GTEST_SKIP() << "needs llvm-dwarfdump";
  const std::string path = support::scratch_path(std::string("wide-") + GetParam().name);
  // Declared before the editor, so that warnings raised while building and while writing both fall
  // within its lifetime.
  support::LogCapture log;
  {
    FakeBinary binary(GetParam().arch, false, QUOR::ENDIANNESS::LITTLE);
    auto editor = Editor::from_binary(binary);
    build(*editor);
    ASSERT_TRUE(editor->write(path));
  }
  // One entry for each item in build() that is too high. The prefixes also pin which owner is
  // named: a block or a label is reported under its function, 'parts'.
  const std::string warnings[] = {
      "function 'wraps': the range [0xfffffff0, 0x100000010) does not fit",
      "function 'above': the address 0x100000010 does not fit",
      "function 'some_ranges': the range [0x100000000, 0x100000010) does not fit",
      "function 'parts': the lexical block [0x2010, 0x100000000) does not fit",
      "function 'parts': the address of a label 0x100000001 does not fit",
      "variable 'high_global': the address 0x100000000 does not fit",
  };
  for (const std::string& warning : warnings) {
    EXPECT_NE(log.text().find("warning|DWARF editor: " + warning), std::string::npos)
        << warning << "\nin:\n"
        << log.text();
  }
  // The closing quote makes this match the end of a quoted name such as 'fits', and not the words
  // "does not fit" in the expected warnings.
  EXPECT_EQ(log.text().find("fits'"), std::string::npos) << log.text();

  expect_verifies(path);
  const support::Output dump = dwarfdump("--debug-info", path);
  ASSERT_EQ(dump.status, 0) << dump.text;
  const std::vector<Die> dies = parse_debug_info(dump.text);
  SCOPED_TRACE(dump.text);
  // The function keeps its entry and its name and loses only the address.
  EXPECT_EQ(value(find(dies, "DW_TAG_subprogram", "wraps"), "DW_AT_low_pc"), "<absent>");
  EXPECT_EQ(value(find(dies, "DW_TAG_subprogram", "above"), "DW_AT_low_pc"), "<absent>");
  EXPECT_EQ(value(find(dies, "DW_TAG_subprogram", "fits"), "DW_AT_low_pc"), "0xffffff00");
  EXPECT_EQ(value(find(dies, "DW_TAG_subprogram", "fits"), "DW_AT_high_pc"), "0xfffffff0");
  const std::string ranges = value(find(dies, "DW_TAG_subprogram", "some_ranges"), "DW_AT_ranges");
  EXPECT_NE(ranges.find("[0x00001000, 0x00001010)"), std::string::npos) << ranges;
  // The prefix 0x1000000 covers both ends of the dropped range, 0x100000000 and 0x100000010, and
  // cannot match the padded 0x00001000 of the range that stays.
  EXPECT_EQ(ranges.find("0x1000000"), std::string::npos) << ranges;
  const std::vector<const Die*> blocks = find_all(dies, "DW_TAG_lexical_block", "parts");
  // A block that does not fit loses its whole entry, so only the one at 0x2020 remains. The label
  // "far" below is treated differently: its entry stays, without an address.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(value(blocks[0], "DW_AT_low_pc"), "0x00002020");
  EXPECT_EQ(value(find(dies, "DW_TAG_label", "far", "parts"), "DW_AT_low_pc"), "<absent>");
  EXPECT_EQ(value(find(dies, "DW_TAG_label", "near", "parts"), "DW_AT_low_pc"), "0x00002040");
  EXPECT_EQ(value(find(dies, "DW_TAG_variable", "high_global"), "DW_AT_location"), "<absent>");
  EXPECT_EQ(value(find(dies, "DW_TAG_variable", "low_global"), "DW_AT_location"),
            "DW_OP_addr 0x3000");
}

INSTANTIATE_TEST_SUITE_P(Targets, ThirtyTwoBit,
                         testing::Values(Target{"i386", QUOR::ARCHITECTURES::X86},
                                         Target{"arm", QUOR::ARCHITECTURES::ARM}),
                         support::CaseName());

// The same addresses on a 64-bit target are all written, with no warning.
TEST(SixtyFourBit, WritesEveryAddress) {
  const std::string path = support::scratch_path("wide-x86_64");
  support::LogCapture log;
  auto binary = x86_64_binary();
  auto editor = Editor::from_binary(binary);
  build(*editor);
  ASSERT_TRUE(editor->write(path));
  EXPECT_EQ(log.text(), "");
  // Returns instead of skipping, because the write and the empty log have already been checked and
  // count even where the tool is absent.
  if (!have(tool::llvm_dwarfdump)) return;
  const std::vector<Die> dies = parse_debug_info(dwarfdump("--debug-info", path).text);
  // The end that a 32-bit target had to leave out arrives whole here, padded to 16 digits.
  EXPECT_EQ(value(find(dies, "DW_TAG_subprogram", "wraps"), "DW_AT_high_pc"), "0x0000000100000010");
  EXPECT_EQ(value(find(dies, "DW_TAG_variable", "high_global"), "DW_AT_location"),
            "DW_OP_addr 0x100000000");
}

}  // namespace
