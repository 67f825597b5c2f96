// The editor's objects may be destroyed in any order: whatever is left stays usable, and a
// write after any of them is gone still carries everything that was added.
// Run under AddressSanitizer/LeakSanitizer, a wrong order would be caught here.
#include <algorithm>

#include "DWARF/dwarfdump.hpp"
#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/case_name.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace QUOR::dwarf::editor;
using quor_test::support::Output;

// Every step but WRITE destroys handles: one each, or for PARTS the parameter, label, block and
// member together.
enum Step { BINARY, EDITOR, UNIT, FUNCTION, TYPE, VARIABLE, PARTS, WRITE };

struct Order {
  const char* name;
  std::vector<Step> steps;
};

const Order kOrders[] = {
    {"binary_first", {BINARY, WRITE, EDITOR, UNIT, FUNCTION, TYPE, VARIABLE, PARTS}},
    {"editor_before_units", {EDITOR, UNIT, FUNCTION, PARTS, TYPE, VARIABLE, BINARY}},
    {"unit_before_its_functions", {UNIT, WRITE, FUNCTION, TYPE, PARTS, VARIABLE, EDITOR, BINARY}},
    {"every_object_before_write", {PARTS, VARIABLE, FUNCTION, TYPE, UNIT, BINARY, WRITE, EDITOR}},
    {"type_before_its_users", {TYPE, WRITE, PARTS, FUNCTION, VARIABLE, UNIT, EDITOR, BINARY}},
};

/// Everything one build handed out, and the names it gave.
struct Built {
  std::unique_ptr<quor_test::FakeBinary> binary;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<CompilationUnit> unit;
  std::unique_ptr<Function> function;
  std::unique_ptr<StructType> type;
  std::unique_ptr<Variable> variable;
  std::unique_ptr<Function::Parameter> parameter;
  std::unique_ptr<Function::Label> label;
  std::unique_ptr<Function::LexicalBlock> block;
  std::unique_ptr<StructType::Member> member;
  // What the dump must show; a name goes in only for something added before the write.
  std::vector<std::string> names;
  int added = 0;

  /// Adds one more thing through every object still alive.
  void use_what_is_left() {
    // A fresh number for each call keeps the names distinct, so the loss of a single addition
    // shows.
    std::string n = std::to_string(++added);
    if (unit) {
      // The returned handle is dropped at once, so the entry has to survive without it.
      unit->create_function("late_function_" + n);
      names.push_back("late_function_" + n);
    }
    // Needs two live handles, as the parameter refers to the type.
    if (function && type) {
      function->add_parameter("late_parameter_" + n, *type);
      names.push_back("late_parameter_" + n);
    }
    if (function) {
      // The first call gives 0x1011, the next 0x1012: inside the 0x1000 to 0x1100 range of
      // kept_function.
      function->add_label(0x1010 + added, "late_label_" + n);
      function->create_stack_variable("late_local_" + n)->set_stack_offset(8 * added);
      names.push_back("late_label_" + n);
      names.push_back("late_local_" + n);
    }
    if (type) {
      auto pointer = type->pointer_to();
      // A pointer back to the struct itself. Offsets go up by 8, the pointer size of the x86-64
      // target: kept_member is at 0, late_member_1 at 8.
      type->add_member("late_member_" + n, *pointer, 8 * added);
      names.push_back("late_member_" + n);
    }
    // Adds no entry and so no name; later calls set the same attributes again.
    if (variable && type) variable->set_type(*type).set_external();
  }
};

void PrintTo(const Order& order, std::ostream* os) { *os << order.name; }

class Lifetime : public testing::TestWithParam<Order> {};

TEST_P(Lifetime, AnyDestructionOrderKeepsWhatWasBuilt) {
  const Order& order = GetParam();
  const std::string path =
      quor_test::support::scratch_path(std::string("lifetime-") + order.name + ".dwarf");

  Built b;
  b.binary = std::make_unique<quor_test::FakeBinary>(QUOR::ARCHITECTURES::X86_64, true,
                                                     QUOR::ENDIANNESS::LITTLE);
  b.editor = Editor::from_binary(*b.binary);
  ASSERT_NE(b.editor, nullptr);
  b.unit = b.editor->create_compilation_unit();
  b.function = b.unit->create_function("kept_function");
  b.function->set_low_high(0x1000, 0x1100);
  b.type = b.unit->create_structure("kept_struct", StructType::TYPE::STRUCT);
  b.variable = b.unit->create_variable("kept_global");
  b.variable->set_addr(0x4000);
  b.parameter = b.function->add_parameter("kept_parameter", *b.type);
  b.label = b.function->add_label(0x1004, "kept_label");
  b.block = b.function->add_lexical_block(0x1008, 0x1010);
  // The handle of the pointer type lives only until the end of this statement, yet the member goes
  // on referring to that type.
  b.member = b.type->add_member("kept_member", *b.type->pointer_to(), 0);
  // The lexical block is missing here because it has no name to look for.
  b.names = {"kept_function",  "kept_struct", "kept_global",
             "kept_parameter", "kept_label",  "kept_member"};

  bool written = false;
  for (Step step : order.steps) {
    switch (step) {
      case BINARY: b.binary.reset(); break;
      case EDITOR: b.editor.reset(); break;
      case UNIT: b.unit.reset(); break;
      case FUNCTION: b.function.reset(); break;
      case TYPE: b.type.reset(); break;
      case VARIABLE: b.variable.reset(); break;
      case PARTS:
        b.parameter.reset();
        b.label.reset();
        b.block.reset();
        b.member.reset();
        break;
      case WRITE:
        // Catches a row that puts EDITOR before WRITE.
        ASSERT_NE(b.editor, nullptr);
        b.editor->write(path);
        written = true;
        break;
    }
    // Runs after each step until the file is written; later additions could not be in it. In
    // type_before_its_users, TYPE goes first, so the one call adds late_function_1, late_label_1
    // and late_local_1, but no parameter or member.
    if (!written) b.use_what_is_left();
  }
  if (!written) return;  // the editor went first: nothing can write, nothing may crash
  // Without the tool the test still passes, having gone through the whole order of destruction and
  // the write.
  if (!quor_test::support::have(quor_test::support::tool::llvm_dwarfdump)) return;

  const Output dump = quor_test::dwarfdump("--debug-info", path);
  ASSERT_EQ(dump.status, 0) << dump.text;
  for (const std::string& name : b.names) {
    // The parenthesis right before the quote limits the match to the entry's own name: a reference
    // to kept_struct prints an offset in between. The closing quote keeps late_label_1 from
    // matching late_label_10.
    EXPECT_NE(dump.text.find("(\"" + name + "\")"), std::string::npos) << name << " lost in:\n"
                                                                       << dump.text;
  }
  // Finding the names does not show that references between entries are sound, so the verifier
  // checks the structure too.
  quor_test::expect_verifies(path);
}

INSTANTIATE_TEST_SUITE_P(Orders, Lifetime, testing::ValuesIn(kOrders),
                         quor_test::support::CaseName());

}  // namespace
