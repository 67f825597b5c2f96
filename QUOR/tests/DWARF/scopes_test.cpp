// Scopes nest: a block's variables and blocks are written inside it, however deep,
// a block a 32-bit target cannot hold is left out with all it holds, and parameters
// take frame-base offsets, the last one given winning, however many a function has.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DWARF/dwarfdump.hpp"
#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace quor_test;
using support::have;
namespace tool = support::tool;

/// Writes a function of `depth` blocks, each nested in the one before and holding a
/// stack variable, to `path`.
bool write_nested(int depth, const std::string& path) {
  auto binary = x86_64_binary();
  auto editor = Editor::from_binary(binary);
  auto unit = editor->create_compilation_unit();
  auto int_type = unit->create_base_type("int", 4, editor::BaseType::ENCODING::SIGNED);
  auto function = unit->create_function("deep");
  const uint64_t end = 0x1000 + 2 * static_cast<uint64_t>(depth) + 2;
  function->set_low_high(0x1000, end);
  auto block = function->add_lexical_block(0x1001, end - 1);
  for (int i = 1; i < depth; ++i) {
    block->create_stack_variable(fmt::format("v{}", i))->set_stack_offset(-8).set_type(*int_type);
    block = block->add_lexical_block(0x1001 + i, end - 1 - i);
  }
  return editor->write(path);
}

TEST(Scopes, NestAsDeepAsTheyAreBuilt) {
  const std::string path = support::scratch_path("scopes-nested");
  ASSERT_TRUE(write_nested(40, path));
  // Deep enough that a writer recursing per block would overflow its stack.
  ASSERT_TRUE(write_nested(200'000, support::scratch_path("scopes-deep")));
  if (!have(tool::llvm_dwarfdump)) return;
  expect_verifies(path);
  const std::vector<Die> dies = parse_debug_info(dwarfdump("--debug-info", path).text);
  int deepest = 0;
  for (const Die& die : dies) {
    if (die.tag == "DW_TAG_lexical_block") deepest = std::max(deepest, die.depth);
  }
  EXPECT_EQ(deepest, 41);  // the unit, the function, then each block in the one before
  const Die* last = find(dies, "DW_TAG_variable", "v39");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->depth, 41);  // in the 39th block, beside the 40th
}

TEST(Scopes, ABlockTheTargetCannotHoldIsLeftOutWithWhatItHolds) {
  const std::string path = support::scratch_path("scopes-32");
  support::LogCapture log;
  FakeBinary binary(QUOR::ARCHITECTURES::X86, false, QUOR::ENDIANNESS::LITTLE);
  auto editor = Editor::from_binary(binary);
  {
    auto unit = editor->create_compilation_unit();
    auto function = unit->create_function("f");
    function->set_low_high(0x1000, 0x1100);
    auto wide = function->add_lexical_block(0x1010, uint64_t{1} << 32);
    wide->create_stack_variable("hidden")->set_stack_offset(-4);
    wide->add_lexical_block(0x1020, 0x1030)->create_stack_variable("inner")->set_stack_offset(-8);
    function->add_lexical_block(0x1040, 0x1050)
        ->create_stack_variable("kept")
        ->set_stack_offset(-12);
  }
  ASSERT_TRUE(editor->write(path));
  EXPECT_NE(log.text().find("function 'f': the lexical block [0x1010, 0x100000000) does not fit"),
            std::string::npos)
      << log.text();
  if (!have(tool::llvm_dwarfdump)) return;
  expect_verifies(path);
  const std::vector<Die> dies = parse_debug_info(dwarfdump("--debug-info", path).text);
  EXPECT_EQ(find_all(dies, "DW_TAG_lexical_block").size(), 1u);
  EXPECT_EQ(find_all(dies, "DW_TAG_variable").size(), 1u);
  const Die* kept = find(dies, "DW_TAG_variable", "kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->depth, 3);
  EXPECT_EQ(value(kept, "DW_AT_location"), "DW_OP_fbreg -12");
}

TEST(Scopes, EveryParameterKeepsTheLastOffsetGiven) {
  constexpr int kParameters = 50'000;  // past any search per parameter
  const std::string path = support::scratch_path("scopes-parameters");
  auto binary = x86_64_binary();
  auto editor = Editor::from_binary(binary);
  {
    auto unit = editor->create_compilation_unit();
    auto int_type = unit->create_base_type("int", 4, editor::BaseType::ENCODING::SIGNED);
    auto function = unit->create_function("many");
    function->set_low_high(0x1000, 0x1100);
    auto first = function->add_parameter("p0", *int_type);
    first->set_stack_offset(100);
    for (int i = 1; i < kParameters; ++i) {
      auto parameter = function->add_parameter(fmt::format("p{}", i), *int_type);
      parameter->set_stack_offset(static_cast<uint64_t>(-i));
      parameter->set_stack_offset(static_cast<uint64_t>(-4 * i));
    }
    first->set_stack_offset(8);
    function->add_parameter("unlocated", *int_type);
  }
  ASSERT_TRUE(editor->write(path));
  if (!have(tool::llvm_dwarfdump)) return;
  const std::vector<Die> dies = parse_debug_info(dwarfdump("--debug-info", path).text);
  EXPECT_EQ(value(find(dies, "DW_TAG_subprogram", "many"), "DW_AT_frame_base"),
            "DW_OP_call_frame_cfa");
  EXPECT_EQ(value(find(dies, "DW_TAG_formal_parameter", "p0"), "DW_AT_location"), "DW_OP_fbreg +8");
  EXPECT_EQ(value(find(dies, "DW_TAG_formal_parameter", "p7"), "DW_AT_location"),
            "DW_OP_fbreg -28");
  EXPECT_EQ(value(find(dies, "DW_TAG_formal_parameter", "p49999"), "DW_AT_location"),
            "DW_OP_fbreg -199996");
  EXPECT_EQ(value(find(dies, "DW_TAG_formal_parameter", "unlocated"), "DW_AT_location"),
            "<absent>");
}

}  // namespace
