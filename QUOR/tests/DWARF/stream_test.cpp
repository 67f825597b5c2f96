// write() streams .debug_info to the file in pieces: a file of many pieces, whose
// type references point forward across them, is the same file the encoder makes
// in memory, and verifies.
#include <gtest/gtest.h>

#include "DWARF/access.hpp"
#include "DWARF/byte_writer.hpp"
#include "DWARF/dwarfdump.hpp"
#include "DWARF/encoder.hpp"
#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace quor_test;

TEST(Streaming, AFileOfManyPiecesEqualsTheEncodingInMemory) {
  const std::string path = support::scratch_path("streamed.dwarf");
  auto binary = x86_64_binary();
  auto editor = Editor::from_binary(binary);
  auto unit = editor->create_compilation_unit();
  auto int_type = unit->create_base_type("int", 4, editor::BaseType::ENCODING::SIGNED);
  // About 1.6 MB of .debug_info in few functions: llvm-dwarfdump takes its time
  // over each function it verifies.
  constexpr int kFunctions = 3000;
  constexpr int kParameters = 60;
  std::vector<std::unique_ptr<editor::Function>> functions;
  for (int i = 0; i < kFunctions; ++i) {
    functions.push_back(unit->create_function("function_number_" + std::to_string(i)));
    functions.back()->set_low_high(0x10000 + 0x10 * i, 0x10008 + 0x10 * i);
    for (int p = 0; p < kParameters; ++p) {
      functions.back()->add_parameter("parameter_" + std::to_string(p), *int_type);
    }
  }
  // Made after every function: each return type is a reference forward, filled in
  // after the pieces holding it have gone to the file.
  auto late = unit->create_structure("late_t", editor::StructType::TYPE::STRUCT);
  late->set_size(8);
  for (auto& function : functions) function->set_return_type(*late);
  functions.clear();

  ASSERT_TRUE(editor->write(path));
  detail::MemoryOutput memory;
  const auto size = detail::write_debug_file(*detail::Access::model(*unit), memory);
  ASSERT_TRUE(size.has_value());
  const std::vector<uint8_t> file = support::read_bytes(path);
  EXPECT_EQ(file.size(), *size);
  EXPECT_GT(file.size(), size_t{3} << 19);  // more than one piece
  EXPECT_TRUE(file == memory.bytes);

  if (!support::have(support::tool::llvm_dwarfdump)) return;
  expect_verifies(path);
  for (int i : {0, kFunctions / 2, kFunctions - 1}) {
    const std::string name = "function_number_" + std::to_string(i);
    const std::vector<Die> dies = parse_debug_info(dwarfdump("--name=" + name, path).text);
    EXPECT_EQ(type_of(find(dies, "DW_TAG_subprogram", name)), "\"late_t\"") << i;
  }
}

// Attribute, form and abbreviation codes are ULEB128, whatever their size.
TEST(ByteWriter, WritesULEB128AndSLEB128) {
  struct Row {
    uint64_t value;
    std::vector<uint8_t> uleb;
  };
  const Row rows[] = {
      {0, {0x00}},
      {0x7f, {0x7f}},
      {0x80, {0x80, 0x01}},
      {0x2119, {0x99, 0x42}},  // an attribute code from the vendor range
      {0x3fff, {0xff, 0x7f}},
      {0x4000, {0x80, 0x80, 0x01}},
      {~uint64_t{0}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
  };
  for (const Row& row : rows) {
    detail::ByteWriter out(false);
    out.uleb(row.value);
    EXPECT_EQ(out.to_vector(), row.uleb) << row.value;
    std::string shape;
    detail::append_uleb(shape, row.value);
    EXPECT_EQ(std::vector<uint8_t>(shape.begin(), shape.end()), row.uleb) << row.value;
  }
  const std::pair<int64_t, std::vector<uint8_t>> signed_rows[] = {
      {0, {0x00}},  {-1, {0x7f}},       {-8, {0x78}},
      {63, {0x3f}}, {64, {0xc0, 0x00}}, {-65, {0xbf, 0x7f}},
  };
  for (const auto& [value, bytes] : signed_rows) {
    detail::ByteWriter out(false);
    out.sleb(value);
    EXPECT_EQ(out.to_vector(), bytes) << value;
  }
}

}  // namespace
