// One unit with an object of every kind, written for each supported target and
// read back with llvm-dwarfdump: the file verifies, and every name, address,
// range, offset, encoding, size and type reference arrived as given.
#include <fmt/core.h>

#include <cinttypes>
#include <cstdio>
#include <limits>

#include "DWARF/dwarfdump.hpp"
#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/case_name.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace QUOR::dwarf::editor;
using namespace quor_test;
using support::have;
namespace tool = support::tool;

// 18446744073709551615, used as a size and as an element count. A value narrowed or taken as
// signed on its way to the file would read back differently.
constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();

// One base type: what the editor is given and what the dump must show for it.
struct EncodingRow {
  BaseType::ENCODING encoding;
  const char* name;
  uint64_t size;
  const char* ate;  // what DW_AT_encoding reads, nullptr when absent
};

// Also pins the order the Java enum mirrors.
const EncodingRow kEncodings[] = {
    {BaseType::ENCODING::NONE, "raw", kAllOnes, nullptr},
    {BaseType::ENCODING::ADDRESS, "addr_t", 8, "DW_ATE_address"},
    {BaseType::ENCODING::SIGNED, "int", 4, "DW_ATE_signed"},
    {BaseType::ENCODING::SIGNED_CHAR, "char", 1, "DW_ATE_signed_char"},
    {BaseType::ENCODING::UNSIGNED, "unsigned int", 4, "DW_ATE_unsigned"},
    {BaseType::ENCODING::UNSIGNED_CHAR, "unsigned char", 1, "DW_ATE_unsigned_char"},
    {BaseType::ENCODING::FLOAT, "double", 8, "DW_ATE_float"},
    {BaseType::ENCODING::BOOLEAN, "_Bool", 1, "DW_ATE_boolean"},
};
// Checked while compiling, so moving another enumerator to the front stops the build before any
// test runs.
static_assert(static_cast<uint32_t>(BaseType::ENCODING::NONE) == 0);
static_assert(static_cast<uint32_t>(StructType::TYPE::CLASS) == 0);

/// Builds every kind of object; all of them die on return, which must lose nothing.
void build_every_kind(Editor& editor) {
  auto unit = editor.create_compilation_unit();
  unit->set_producer("quor-test 1.0").set_name("kinds.c");

  // Runs parallel to kEncodings, so the indices 2, 3 and 6 below stand for "int", "char" and
  // "double". Reordering the rows changes which types the rest of the unit uses.
  std::unique_ptr<BaseType> base[std::size(kEncodings)];
  for (size_t i = 0; i < std::size(kEncodings); ++i) {
    base[i] =
        unit->create_base_type(kEncodings[i].name, kEncodings[i].size, kEncodings[i].encoding);
  }
  const BaseType& int_type = *base[2];
  const BaseType& char_type = *base[3];
  const BaseType& double_type = *base[6];

  auto void_type = unit->create_void_type();
  auto void_ptr = void_type->pointer_to();
  auto int_ptr = int_type.pointer_to();
  auto int_ptr_ptr = int_ptr->pointer_to();
  unit->create_generic_type("opaque_t");

  auto color = unit->create_enum("color");
  // Two bytes cannot hold LOWEST, added below, yet both are expected back unchanged: the size and
  // the values are independent of each other.
  color->set_size(2);
  color->add_value("RED", -1);
  color->add_value("GREEN", 0);
  // The most negative 64-bit value, -9223372036854775808, which is lost if the constant is stored
  // in fewer bytes or read as unsigned.
  color->add_value("LOWEST", std::numeric_limits<int64_t>::min());
  color->add_value("BLUE", 7);

  auto point = unit->create_structure("point", StructType::TYPE::STRUCT);
  // Taken before the structure has a size or members, so that "next" can point back to its own
  // structure. The reference therefore has to work on a type that is still being filled in, and
  // forms a cycle.
  auto point_ptr = point->pointer_to();
  point->set_size(16);
  point->add_member("x", int_type, 0);
  point->add_member("y", int_type, 4);
  point->add_member("next", *point_ptr, 8);
  unit->create_structure("widget", StructType::TYPE::CLASS)
      ->set_size(8)
      .add_member("impl", *void_ptr, 0);
  // Both members sit at offset 0, as union members share their storage.
  auto number = unit->create_structure("number", StructType::TYPE::UNION);
  number->set_size(8).add_member("i", int_type, 0);
  number->add_member("d", double_type, 0);

  auto myint = unit->create_typedef("myint", int_type);
  auto myint2 = unit->create_typedef("myint2", *myint);
  // The two extremes of an element count: 0 must still be written as a count, and the largest
  // value must not be taken for a missing one.
  unit->create_array("empty_arr", int_type, 0);
  unit->create_array("huge_arr", char_type, kAllOnes);

  auto callback = unit->create_function_type("callback_t");
  callback->set_return_type(int_type).add_parameter(int_type);
  callback->add_parameter(*point_ptr);

  // Returning the void type is expected to leave the function without a type attribute, as DWARF
  // expresses void by absence.
  unit->create_function("by_address")->set_address(0x1000).set_return_type(*void_type);
  auto f = unit->create_function("by_low_high");
  f->set_low_high(0x1100, 0x1180).set_external().set_return_type(int_type);
  f->add_parameter("a", *myint2);
  f->add_parameter("p", *point_ptr);
  // This is -8 in 64-bit two's complement, passed here as an unsigned literal. It must read back
  // as "DW_OP_fbreg -8", while the offset of 16 below covers the positive side.
  f->create_stack_variable("local")->set_stack_offset(0xFFFFFFFFFFFFFFF8).set_type(int_type);
  f->create_stack_variable("spill")->set_stack_offset(16).set_type(double_type);
  f->add_lexical_block(0x1110, 0x1120);
  f->add_label(0x1130, "retry");
  // The higher range comes first on purpose of the check further down, which expects this order
  // and so fails if the writer sorts.
  unit->create_function("by_ranges")
      ->set_ranges({{0x1300, 0x1310}, {0x1200, 0x1240}})
      .set_return_type(*int_ptr_ptr);

  unit->create_variable("counter")->set_addr(0x4000).set_external().set_type(int_type);
  unit->create_variable("colors")->set_addr(0x4010).set_type(*color);
  // The pointer handle is a temporary that dies at the end of this statement, while the variable
  // goes on referring to its type.
  unit->create_variable("handler")->set_addr(0x4020).set_type(*callback->pointer_to());

  // A second unit refers to the first one's types.
  auto other = editor.create_compilation_unit();
  // The return type lives in the first unit, so the reference has to cross a unit boundary, which
  // an offset relative to the own unit cannot express. This unit is given no name or producer,
  // which leaves the defaults to be checked.
  other->create_function("other")->set_low_high(0x2000, 0x2010).set_return_type(int_type);
  other->create_variable("shared")->set_addr(0x4100).set_type(*myint2);
}

// One output format: the first fields choose what is built, and the readelf_ fields hold the text
// expected in the ELF header.
struct Target {
  const char* name;
  QUOR::ARCHITECTURES arch;
  bool is_64;
  QUOR::ENDIANNESS endianness;
  const char* readelf_class;
  const char* readelf_data;
  const char* readelf_machine;
};

// Covers both address widths and both byte orders. The two ARM rows differ only in byte order, so
// a failure in "armeb" alone points to how multi-byte values are stored.
const Target kTargets[] = {
    {"x86_64", QUOR::ARCHITECTURES::X86_64, true, QUOR::ENDIANNESS::LITTLE, "ELF64",
     "little endian", "Advanced Micro Devices X86-64"},
    {"i386", QUOR::ARCHITECTURES::X86, false, QUOR::ENDIANNESS::LITTLE, "ELF32", "little endian",
     "Intel 80386"},
    {"aarch64", QUOR::ARCHITECTURES::ARM64, true, QUOR::ENDIANNESS::LITTLE, "ELF64",
     "little endian", "AArch64"},
    {"arm", QUOR::ARCHITECTURES::ARM, false, QUOR::ENDIANNESS::LITTLE, "ELF32", "little endian",
     "ARM"},
    {"armeb", QUOR::ARCHITECTURES::ARM, false, QUOR::ENDIANNESS::BIG, "ELF32", "big endian", "ARM"},
};

void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

class EveryKind : public testing::TestWithParam<Target> {
 protected:
  /// An address as llvm-dwarfdump prints it for this target.
  std::string addr(uint64_t value) const {
    // The longest text is "0x", 16 digits and the terminating NUL, 19 bytes in all.
    char text[32];
    // The padding follows the target: 0x1000 becomes 0x0000000000001000 on a 64-bit target and
    // 0x00001000 on a 32-bit one.
    std::snprintf(text, sizeof text, GetParam().is_64 ? "0x%016" PRIx64 : "0x%08" PRIx64, value);
    return text;
  }
};

TEST_P(EveryKind, VerifiesAndReadsBackAsBuilt) {
  if (!have(tool::llvm_dwarfdump) || !have(tool::readelf)) {
    GTEST_SKIP() << "needs llvm-dwarfdump and readelf";
  }
  const Target& target = GetParam();
  const std::string path = support::scratch_path(std::string("kinds-") + target.name + ".dwarf");
  {
    FakeBinary binary(target.arch, target.is_64, target.endianness);
    auto editor = Editor::from_binary(binary);
    ASSERT_NE(editor, nullptr);
    build_every_kind(*editor);
    editor->write(path);
  }

  const support::Output header =
      support::run(std::string(tool::readelf) + " -h " + support::quote(path));
  const std::string header_lines[] = {
      std::string("Class:                             ") + target.readelf_class,
      target.readelf_data,
      std::string("Machine:                           ") + target.readelf_machine,
  };
  for (const std::string& line : header_lines) {
    EXPECT_NE(header.text.find(line), std::string::npos) << line << "\nin:\n" << header.text;
  }

  expect_verifies(path);

  const support::Output dump = dwarfdump("--debug-info", path);
  ASSERT_EQ(dump.status, 0) << dump.text;
  std::vector<Die> dies = parse_debug_info(dump.text);
  SCOPED_TRACE(dump.text);

  // The units.
  const Die* kinds = find(dies, "DW_TAG_compile_unit", "kinds.c");
  EXPECT_EQ(value(kinds, "DW_AT_producer"), "\"quor-test 1.0\"");
  EXPECT_EQ(value(kinds, "DW_AT_language"), "DW_LANG_C99");
  const Die* second = find(dies, "DW_TAG_compile_unit", "unit1");
  EXPECT_EQ(value(second, "DW_AT_producer"), "\"QUOR\"");

  // Base types, one per encoding.
  for (const EncodingRow& row : kEncodings) {
    const Die* die = find(dies, "DW_TAG_base_type", row.name);
    EXPECT_EQ(value(die, "DW_AT_byte_size"), std::to_string(row.size)) << row.name;
    EXPECT_EQ(value(die, "DW_AT_encoding"), row.ate ? row.ate : "<absent>") << row.name;
  }

  // Pointers: as wide as an address, to void (no type), to int, to a pointer.
  std::string pointer_size = target.is_64 ? "0x08" : "0x04";
  int void_pointers = 0, int_pointers = 0, int_pointer_pointers = 0;
  for (const Die* die : find_all(dies, "DW_TAG_pointer_type")) {
    EXPECT_EQ(value(die, "DW_AT_byte_size"), pointer_size);
    std::string to = type_of(die);
    void_pointers += to == "<absent>";
    int_pointers += to == "\"int\"";
    int_pointer_pointers += to == "\"int *\"";
  }
  EXPECT_EQ(void_pointers, 1);
  EXPECT_EQ(int_pointers, 1);
  EXPECT_EQ(int_pointer_pointers, 1);
  find(dies, "DW_TAG_unspecified_type", "opaque_t");

  // The enumeration and its signed values.
  EXPECT_EQ(value(find(dies, "DW_TAG_enumeration_type", "color"), "DW_AT_byte_size"), "2");
  const std::pair<const char*, const char*> enumerators[] = {
      {"RED", "-1"}, {"GREEN", "0"}, {"LOWEST", "-9223372036854775808"}, {"BLUE", "7"}};
  for (const auto& [name, expected] : enumerators) {
    EXPECT_EQ(value(find(dies, "DW_TAG_enumerator", name, "color"), "DW_AT_const_value"), expected);
  }

  // Aggregates: kind, size, members with their type and offset.
  struct MemberRow {
    const char* tag;
    const char* aggregate;
    const char* size;
    const char* member;
    const char* type;
    const char* offset;
  };
  const MemberRow members[] = {
      {"DW_TAG_structure_type", "point", "16", "x", "\"int\"", "0"},
      {"DW_TAG_structure_type", "point", "16", "y", "\"int\"", "4"},
      {"DW_TAG_structure_type", "point", "16", "next", "\"point *\"", "8"},
      {"DW_TAG_class_type", "widget", "8", "impl", "\"void *\"", "0"},
      {"DW_TAG_union_type", "number", "8", "i", "\"int\"", "0"},
      {"DW_TAG_union_type", "number", "8", "d", "\"double\"", "0"},
  };
  for (const MemberRow& row : members) {
    EXPECT_EQ(value(find(dies, row.tag, row.aggregate), "DW_AT_byte_size"), row.size);
    const Die* member = find(dies, "DW_TAG_member", row.member, row.aggregate);
    EXPECT_EQ(type_of(member), row.type) << row.member;
    EXPECT_EQ(value(member, "DW_AT_data_member_location"), row.offset) << row.member;
  }

  // Typedefs (of a typedef too), arrays with their counts, the subroutine type.
  EXPECT_EQ(type_of(find(dies, "DW_TAG_typedef", "myint")), "\"int\"");
  EXPECT_EQ(type_of(find(dies, "DW_TAG_typedef", "myint2")), "\"myint\"");
  EXPECT_EQ(type_of(find(dies, "DW_TAG_array_type", "empty_arr")), "\"int\"");
  EXPECT_EQ(type_of(find(dies, "DW_TAG_array_type", "huge_arr")), "\"char\"");
  std::vector<std::string> counts;
  for (size_t i = 0; i + 1 < dies.size(); ++i) {
    if (dies[i].tag == "DW_TAG_array_type" && dies[i + 1].tag == "DW_TAG_subrange_type") {
      counts.push_back(dies[i].name() + "=" + value(&dies[i + 1], "DW_AT_count"));
    }
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"empty_arr=0", "huge_arr=18446744073709551615"}));
  const Die* callback = find(dies, "DW_TAG_subroutine_type", "callback_t");
  EXPECT_EQ(type_of(callback), "\"int\"");
  std::vector<std::string> callback_parameters;
  for (const Die* die : find_all(dies, "DW_TAG_formal_parameter", "callback_t")) {
    callback_parameters.push_back(type_of(die));
  }
  EXPECT_EQ(callback_parameters, (std::vector<std::string>{"\"int\"", "\"point *\""}));

  // Functions, one per way of giving their code.
  const Die* by_address = find(dies, "DW_TAG_subprogram", "by_address");
  EXPECT_EQ(value(by_address, "DW_AT_low_pc"), addr(0x1000));
  EXPECT_EQ(value(by_address, "DW_AT_high_pc"), "<absent>");
  EXPECT_EQ(type_of(by_address), "<absent>");  // void
  EXPECT_EQ(value(by_address, "DW_AT_external"), "<absent>");
  const Die* by_low_high = find(dies, "DW_TAG_subprogram", "by_low_high");
  EXPECT_EQ(value(by_low_high, "DW_AT_low_pc"), addr(0x1100));
  EXPECT_EQ(value(by_low_high, "DW_AT_high_pc"), addr(0x1180));
  EXPECT_EQ(value(by_low_high, "DW_AT_external"), "true");
  EXPECT_EQ(type_of(by_low_high), "\"int\"");
  EXPECT_EQ(value(by_low_high, "DW_AT_frame_base"), "DW_OP_call_frame_cfa");
  const Die* by_ranges = find(dies, "DW_TAG_subprogram", "by_ranges");
  std::string ranges = value(by_ranges, "DW_AT_ranges");
  std::string given =
      fmt::format("[{}, {}) [{}, {})", addr(0x1300), addr(0x1310), addr(0x1200), addr(0x1240));
  EXPECT_NE(ranges.find(given), std::string::npos) << ranges;
  EXPECT_EQ(type_of(by_ranges), "\"int **\"");

  // What belongs to by_low_high.
  EXPECT_EQ(type_of(find(dies, "DW_TAG_formal_parameter", "a", "by_low_high")), "\"myint2\"");
  EXPECT_EQ(type_of(find(dies, "DW_TAG_formal_parameter", "p", "by_low_high")), "\"point *\"");
  const Die* local = find(dies, "DW_TAG_variable", "local", "by_low_high");
  EXPECT_EQ(value(local, "DW_AT_location"), "DW_OP_fbreg -8");
  EXPECT_EQ(type_of(local), "\"int\"");
  EXPECT_EQ(value(find(dies, "DW_TAG_variable", "spill", "by_low_high"), "DW_AT_location"),
            "DW_OP_fbreg +16");
  const std::vector<const Die*> blocks = find_all(dies, "DW_TAG_lexical_block", "by_low_high");
  EXPECT_FALSE(blocks.empty());
  for (const Die* block : blocks) {
    EXPECT_EQ(value(block, "DW_AT_low_pc"), addr(0x1110));
    EXPECT_EQ(value(block, "DW_AT_high_pc"), addr(0x1120));
  }
  EXPECT_EQ(value(find(dies, "DW_TAG_label", "retry", "by_low_high"), "DW_AT_low_pc"),
            addr(0x1130));

  // Globals.
  struct GlobalRow {
    const char* name;
    uint64_t address;
    const char* external;
    const char* type;
  };
  const GlobalRow globals[] = {
      {"counter", 0x4000, "true", "\"int\""},
      {"colors", 0x4010, "<absent>", "\"color\""},
      {"handler", 0x4020, "<absent>", "\"int (*)(int, point *)\""},
      {"shared", 0x4100, "<absent>", "\"myint2\""},
  };
  for (const GlobalRow& row : globals) {
    const Die* global = find(dies, "DW_TAG_variable", row.name);
    char location[48];
    std::snprintf(location, sizeof location, "DW_OP_addr 0x%" PRIx64, row.address);
    EXPECT_EQ(value(global, "DW_AT_location"), location) << row.name;
    EXPECT_EQ(value(global, "DW_AT_external"), row.external) << row.name;
    EXPECT_EQ(type_of(global), row.type) << row.name;
  }
  EXPECT_EQ(type_of(find(dies, "DW_TAG_subprogram", "other")), "\"int\"");
}

INSTANTIATE_TEST_SUITE_P(Targets, EveryKind, testing::ValuesIn(kTargets), support::CaseName());

// Ranges reach the file as given: in order, unsorted, inverted or empty.
TEST(FunctionRanges, ArriveAsGivenUnchecked) {
  if (!have(tool::llvm_dwarfdump)) GTEST_SKIP() << "needs llvm-dwarfdump";
  // The ranges passed to one function and the exact text they must produce.
  struct Row {
    const char* function;
    std::vector<Function::range_t> ranges;
    const char* printed;  // what follows the list offset in DW_AT_ranges
  };
  // In the older .debug_ranges format a pair of zeros ends the list, so the last row checks that
  // the range after such a pair still reaches the reader. The inverted row ends below its start,
  // 0x2f0 after 0x300, and must be neither swapped nor dropped.
  const Row rows[] = {
      {"no_ranges", {}, ""},
      {"two_in_order",
       {{0x100, 0x180}, {0x200, 0x240}},
       " [0x0000000000000100, 0x0000000000000180) [0x0000000000000200, 0x0000000000000240)"},
      {"inverted", {{0x300, 0x2f0}}, " [0x0000000000000300, 0x00000000000002f0)"},
      {"zero_pair_then_more",
       {{0, 0}, {0x400, 0x410}},
       " [0x0000000000000000, 0x0000000000000000) [0x0000000000000400, 0x0000000000000410)"},
  };
  const std::string path = support::scratch_path("ranges.dwarf");
  {
    auto binary = x86_64_binary();
    auto editor = Editor::from_binary(binary);
    auto unit = editor->create_compilation_unit();
    for (const Row& row : rows) unit->create_function(row.function)->set_ranges(row.ranges);
    editor->write(path);
  }
  const support::Output dump = dwarfdump("--debug-info", path);
  ASSERT_EQ(dump.status, 0) << dump.text;
  std::vector<Die> dies = parse_debug_info(dump.text);
  for (const Row& row : rows) {
    std::string ranges = value(find(dies, "DW_TAG_subprogram", row.function), "DW_AT_ranges");
    // Guards the substr(10) below, which throws on a shorter string.
    ASSERT_GE(ranges.size(), 10u) << row.function << ": " << ranges;
    // The first 10 characters are the list's offset, "0x" and 8 digits, which depends on the
    // file's layout and is left out of the comparison. For "no_ranges" nothing follows it, so the
    // attribute is present with an empty list.
    EXPECT_EQ(ranges.substr(10), row.printed) << row.function;
  }
}

// A name is what precedes its first NUL, as a reader of the string sees it: short
// names (inline in the entry) and long ones (in .debug_str, and past 15 bytes
// held apart in the model) alike, of every kind that carries one. Each cut is
// logged as a warning that names what the name is of.
TEST(Names, EndAtTheirFirstNul) {
  if (!have(tool::llvm_dwarfdump)) GTEST_SKIP() << "needs llvm-dwarfdump";
  using namespace std::string_literals;
  const std::string path = support::scratch_path("nul.dwarf");
  support::LogCapture log;
  {
    auto binary = x86_64_binary();
    auto editor = Editor::from_binary(binary);
    auto unit = editor->create_compilation_unit();
    unit->set_name("unit.c\0hidden"s);
    auto int_type = unit->create_base_type("int\0x"s, 4, BaseType::ENCODING::SIGNED);
    auto function = unit->create_function("ab\0cd"s);
    function->add_parameter("long_parameter\0tail"s, *int_type);
    function->add_parameter("a_parameter_named_at_more_length\0tail"s, *int_type);
    function->add_parameter("fifteen_letters\0tail"s, *int_type);  // the most kept inline
    function->create_stack_variable("\0gone"s)->set_stack_offset(-8);
    function->add_label(0x10, "label\0x"s);
    unit->create_enum("e")->add_value("VALUE\0x"s, 1);
    unit->create_structure("s\0x"s, StructType::TYPE::STRUCT)->add_member("m\0x"s, *int_type, 0);
    unit->create_variable("global_name\0x"s);
    unit->create_function("no_nul");
    editor->write(path);
  }
  const char* const warned[] = {
      "compilation unit \"unit.c\" holds U+0000 after 6 bytes",
      "base type \"int\" holds U+0000 after 3 bytes",
      "function \"ab\" holds U+0000 after 2 bytes",
      "parameter \"long_parameter\" of function \"ab\" holds U+0000 after 14 bytes",
      "parameter \"a_parameter_named_at_more_length\" of function \"ab\" holds",
      "parameter \"fifteen_letters\" of function \"ab\" holds",
      "stack variable \"\" of function \"ab\" holds U+0000 after 0 bytes",
      "label \"label\" of function \"ab\" holds",
      "enumerator \"VALUE\" of enum \"e\" holds",
      "structure \"s\" holds",
      "member \"m\" of structure \"s\" holds",
      "variable \"global_name\" holds U+0000 after 11 bytes: it is cut there",
  };
  const std::string text = log.text();
  for (const char* warning : warned) {
    EXPECT_NE(text.find(std::string("warning|DWARF editor: the name of ") + warning),
              std::string::npos)
        << warning << " not in:\n"
        << text;
  }
  size_t cuts = 0;
  for (size_t at = text.find("holds U+0000"); at != std::string::npos;
       at = text.find("holds U+0000", at + 1)) {
    ++cuts;
  }
  EXPECT_EQ(cuts, std::size(warned)) << text;  // one for each, none for "no_nul"
  expect_verifies(path);
  const support::Output dump = dwarfdump("--debug-info", path);
  ASSERT_EQ(dump.status, 0) << dump.text;
  std::vector<Die> dies = parse_debug_info(dump.text);
  EXPECT_NE(find(dies, "DW_TAG_compile_unit", "unit.c"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_base_type", "int"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_subprogram", "ab"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_formal_parameter", "long_parameter", "ab"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_formal_parameter", "a_parameter_named_at_more_length", "ab"),
            nullptr);
  EXPECT_NE(find(dies, "DW_TAG_formal_parameter", "fifteen_letters", "ab"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_label", "label", "ab"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_enumerator", "VALUE"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_structure_type", "s"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_member", "m", "s"), nullptr);
  EXPECT_NE(find(dies, "DW_TAG_variable", "global_name"), nullptr);
  const std::vector<const Die*> locals = find_all(dies, "DW_TAG_variable", "ab");
  ASSERT_EQ(locals.size(), 1u);
  EXPECT_EQ(value(locals[0], "DW_AT_name"), "<absent>");  // an empty name is left out
}

// Names over 15 bytes are kept apart from their nodes, in blocks of the unit's:
// names that fill a block, cross into the next one and outgrow one arrive whole.
TEST(Names, LongOnesArriveWhole) {
  if (!have(tool::llvm_dwarfdump)) GTEST_SKIP() << "needs llvm-dwarfdump";
  const std::string path = support::scratch_path("long_names.dwarf");
  std::vector<std::string> names;
  for (size_t size : {15, 16, 17, 100, 70000}) names.push_back(std::string(size, 'n'));
  for (int i = 0; i < 200; ++i) {
    names.push_back(fmt::format("f{}{}", i, std::string(1000, static_cast<char>('a' + i % 26))));
  }
  {
    auto binary = x86_64_binary();
    auto editor = Editor::from_binary(binary);
    auto unit = editor->create_compilation_unit();
    for (const std::string& name : names) unit->create_function(name);
    editor->write(path);
  }
  expect_verifies(path);
  const support::Output dump = dwarfdump("--debug-info", path);
  ASSERT_EQ(dump.status, 0) << dump.text;
  // Searched for as text: the dump's parser is a regular expression, which a line of
  // 70,000 bytes would take too deep.
  for (const std::string& name : names) {
    EXPECT_NE(dump.text.find("DW_AT_name\t(\"" + name + "\")"), std::string::npos)
        << name.size() << " bytes";
  }
}

// Types can be shared between the units of one editor but not between editors. A refused call
// returns null and logs a warning, so a caller that chains on the result has to check it first.
TEST(EditorTypes, ATypeOfAnotherEditorIsRefused) {
  auto binary = x86_64_binary();
  auto mine = Editor::from_binary(binary);
  // Made from the same binary on purpose of the rule under test: sharing a binary does not make
  // two editors share types.
  auto theirs = Editor::from_binary(binary);
  auto unit = mine->create_compilation_unit();
  // The unit's handle is a temporary and is gone after this statement; the type stays usable
  // because "theirs" is still alive.
  auto foreign =
      theirs->create_compilation_unit()->create_base_type("int", 4, BaseType::ENCODING::SIGNED);
  support::LogCapture log;
  EXPECT_EQ(unit->create_typedef("t", *foreign), nullptr);
  EXPECT_EQ(unit->create_array("a", *foreign, 1), nullptr);
  // The function itself is created, and only the parameter is refused. The same goes for the
  // structure and its member below.
  EXPECT_EQ(unit->create_function("f")->add_parameter("p", *foreign), nullptr);
  EXPECT_EQ(unit->create_structure("s", StructType::TYPE::STRUCT)->add_member("m", *foreign, 0),
            nullptr);
  // One occurrence is enough here, so this does not prove that each of the four refusals was
  // logged.
  EXPECT_NE(log.text().find("warning|DWARF editor: a type of another editor"), std::string::npos);
}

// An unsupported architecture is reported by a null editor, so callers must test the result before
// using it.
TEST(EditorTargets, OtherArchitecturesGetNoEditor) {
  const QUOR::ARCHITECTURES others[] = {QUOR::ARCHITECTURES::UNKNOWN, QUOR::ARCHITECTURES::MIPS,
                                        QUOR::ARCHITECTURES::PPC,     QUOR::ARCHITECTURES::PPC64,
                                        QUOR::ARCHITECTURES::RISCV,   QUOR::ARCHITECTURES::OTHER};
  for (QUOR::ARCHITECTURES arch : others) {
    // Width and byte order stay fixed at values that work for supported targets, which leaves the
    // architecture as the only reason for a refusal.
    FakeBinary binary(arch, true, QUOR::ENDIANNESS::LITTLE);
    EXPECT_EQ(Editor::from_binary(binary), nullptr) << static_cast<int>(arch);
  }
}

}  // namespace
