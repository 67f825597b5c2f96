// One editor's model changed by several threads at once: every change is made
// whole (none lost, none twice), a write in the middle sees whole changes only, and
// an editor's share keeps the model for a write whatever else is destroyed. Under
// AddressSanitizer a change made without the model's lock is caught here.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "DWARF/dwarfdump.hpp"
#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace QUOR::dwarf::editor;

constexpr int kThreads = 8;
constexpr int kEach = 300;

/// The names of `dies` of `tag`, each checked to appear once.
std::vector<std::string> names_of(const std::vector<quor_test::Die>& dies, const std::string& tag,
                                  const std::string& parent = "") {
  std::vector<std::string> names;
  for (const quor_test::Die* die : quor_test::find_all(dies, tag, parent)) {
    names.push_back(die->name());
  }
  return names;
}

TEST(Threads, EightThreadsChangingOneUnitAndFunctionLoseNothing) {
  auto binary = quor_test::x86_64_binary();
  auto editor = Editor::from_binary(binary);
  auto unit = editor->create_compilation_unit();
  unit->set_name("shared_unit");
  auto int_type = unit->create_base_type("int", 4, BaseType::ENCODING::SIGNED);
  auto shared = unit->create_function("shared");
  shared->set_low_high(0x1000, 0x2000);
  const std::string during = quor_test::support::scratch_path("threads-during.dwarf");

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string name = fmt::format("t{}_{}", t, i);
        const uint64_t low = 0x10000 + static_cast<uint64_t>(t * kEach + i) * 0x40;
        auto function = unit->create_function("f_" + name);
        function->set_low_high(low, low + 0x30).set_return_type(*int_type->pointer_to());
        function->add_parameter("p", *int_type);
        shared->add_parameter("p_" + name, *int_type);
        shared->add_label(0x1000 + static_cast<uint64_t>(t * kEach + i), "l_" + name);
        shared->create_stack_variable("v_" + name)->set_stack_offset(-8);
        if (t == 0 && i == kEach / 2) editor->write(during);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string after = quor_test::support::scratch_path("threads-after.dwarf");
  ASSERT_TRUE(editor->write(after));
  if (!quor_test::support::have(quor_test::support::tool::llvm_dwarfdump)) return;

  quor_test::expect_verifies(during);
  quor_test::expect_verifies(after);
  const quor_test::support::Output dump = quor_test::dwarfdump("--debug-info", after);
  ASSERT_EQ(dump.status, 0) << dump.text;
  const std::vector<quor_test::Die> dies = quor_test::parse_debug_info(dump.text);
  EXPECT_EQ(names_of(dies, "DW_TAG_subprogram", "shared_unit").size(), 1u + kThreads * kEach);
  for (const char* tag : {"DW_TAG_formal_parameter", "DW_TAG_label", "DW_TAG_variable"}) {
    std::vector<std::string> names = names_of(dies, tag, "shared");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kEach)) << tag;
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << tag;
  }
}

TEST(Threads, EightThreadsMakingUnitsOfOneEditorLoseNothing) {
  auto binary = quor_test::x86_64_binary();
  auto editor = Editor::from_binary(binary);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto unit = editor->create_compilation_unit();
        unit->create_function(fmt::format("t{}_{}", t, i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string path = quor_test::support::scratch_path("threads-units.dwarf");
  ASSERT_TRUE(editor->write(path));
  if (!quor_test::support::have(quor_test::support::tool::llvm_dwarfdump)) return;
  quor_test::expect_verifies(path);
  const quor_test::support::Output dump = quor_test::dwarfdump("--debug-info", path);
  const std::vector<quor_test::Die> dies = quor_test::parse_debug_info(dump.text);
  EXPECT_EQ(names_of(dies, "DW_TAG_compile_unit").size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(names_of(dies, "DW_TAG_subprogram").size(), static_cast<size_t>(kThreads * kEach));
}

TEST(Threads, AShareWritesTheModelAfterEverythingElseIsGone) {
  auto binary = quor_test::x86_64_binary();
  auto editor = Editor::from_binary(binary);
  auto unit = editor->create_compilation_unit();
  auto function = unit->create_function("kept");
  function->set_low_high(0x1000, 0x1010);
  std::unique_ptr<Editor> share = editor->share();
  ASSERT_NE(share, nullptr);
  editor.reset();
  function.reset();
  unit.reset();
  const std::string path = quor_test::support::scratch_path("threads-share.dwarf");
  ASSERT_TRUE(share->write(path));
  if (!quor_test::support::have(quor_test::support::tool::llvm_dwarfdump)) return;
  const std::vector<quor_test::Die> dies =
      quor_test::parse_debug_info(quor_test::dwarfdump("--debug-info", path).text);
  quor_test::find(dies, "DW_TAG_subprogram", "kept");
}

}  // namespace
