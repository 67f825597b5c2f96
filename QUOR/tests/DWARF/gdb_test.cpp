// gdb as a real client: DWARF built for a stripped executable from the symbols of
// its unstripped twin lets gdb name the functions and globals again.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "QUOR/DWARF.hpp"
#include "QUOR/ELF/Parser.hpp"
#include "common/case_name.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace quor_test::support;

// Mixes functions and data, external and static: helper and g_hidden are static, so nm marks them
// with lower-case letters. The test never starts the program, it only reads its symbols, so the
// exit value does not matter.
const char kProgram[] = R"(
int g_counter = 1;
static int g_hidden[4];
const char g_message[] = "hello";
static int helper(int x) { g_hidden[x & 3] = x; return x * 2 + g_message[0]; }
int compute(int a, int b) { return helper(a) + b + g_counter; }
int main(void) { return compute(1, 2) - 5; }
)";

struct Symbol {
  std::string name;
  uint64_t address;
  uint64_t size;
  char type;  // nm's letter
};

/// `nm -S --defined-only` lines that carry a size: "address size type name".
std::vector<Symbol> sized_symbols(const std::string& nm_output) {
  std::vector<Symbol> symbols;
  std::istringstream lines(nm_output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, size, type, name;
    // A symbol without a size has three fields: in "0000000000001040 T _start" the T lands in size
    // and _start in type, then reading name fails and the line is skipped before any number is
    // converted.
    if (!(fields >> address >> size >> type >> name) || type.size() != 1) continue;
    symbols.push_back(
        {name, std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16), type[0]});
  }
  return symbols;
}

// T is code; B, D and R are zero-filled, initialised and read-only data. Letters outside these two
// sets, such as W for a weak symbol, get no DWARF entry.
bool is_function(char type) { return type == 'T' || type == 't'; }
bool is_data(char type) { return std::string("BbDdRr").find(type) != std::string::npos; }
// The case of the letter tells external from local for the kinds accepted above.
bool is_external(char type) { return type >= 'A' && type <= 'Z'; }

struct Class {
  const char* name;
  const char* flag;  // gcc's
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Class.
void PrintTo(const Class& c, std::ostream* os) { *os << c.name; }

class GdbNames : public testing::TestWithParam<Class> {};

TEST_P(GdbNames, ResolveFunctionsAndGlobalsOfAStrippedExecutable) {
  if (!have(tool::gcc) || !have(tool::gdb) || !have(tool::nm) || !have(tool::strip)) {
    GTEST_SKIP() << "needs gcc, gdb, nm and strip";
  }
  // The class name keeps the files of the 64-bit and 32-bit runs apart.
  const std::string stem = std::string("program-") + GetParam().name;
  // Without optimisation helper stays a function of its own; if it were inlined away, nm would
  // have no symbol for it and the search below would fail.
  const std::string program = compile_once(
      stem, kProgram, std::string(tool::gcc) + " " + GetParam().flag + " -O0 -o {out} {src}");
  if (program.empty()) GTEST_SKIP() << "gcc " << GetParam().flag << " cannot link (see stderr)";
  // Stripping into a second file leaves the first with the symbols that nm reads next. Their
  // addresses hold for both, as strip does not move code or data.
  const std::string stripped =
      make_once(stem + ".stripped", std::string(tool::strip) + " -o {out} " + quote(program));
  ASSERT_FALSE(stripped.empty());
  const std::string dwarf = scratch_path(stem + ".dwarf");
  const Output nm = run(std::string(tool::nm) + " -S --defined-only " + quote(program));
  ASSERT_EQ(nm.status, 0) << nm.text;
  std::vector<Symbol> symbols = sized_symbols(nm.text);

  {
    auto binary = QUOR::ELF::Parser::parse(stripped);
    ASSERT_NE(binary, nullptr);
    auto editor = Editor::from_binary(*binary);
    ASSERT_NE(editor, nullptr);
    binary.reset();  // the editor keeps what it needs
    auto unit = editor->create_compilation_unit();
    unit->set_producer("quor gdb test");
    for (const Symbol& symbol : symbols) {
      if (is_function(symbol.type)) {
        auto function = unit->create_function(symbol.name);
        // The upper bound is exclusive: address 0x1139 and size 0x1b give 0x1139 to 0x1154.
        function->set_low_high(symbol.address, symbol.address + symbol.size);
        if (is_external(symbol.type)) function->set_external();
      } else if (is_data(symbol.type)) {
        auto global = unit->create_variable(symbol.name);
        global->set_addr(symbol.address);
        if (is_external(symbol.type)) global->set_external();
      }
    }
    editor->write(dwarf);
  }

  // gdb says what it cannot name on stderr: both streams are read.
  const std::string gdb = std::string(tool::gdb) + " -batch -nx";
  std::string questions;
  const char* names[] = {"main", "compute", "helper", "g_counter", "g_hidden", "g_message"};
  // Each question is its own -ex command, and gdb runs them in the order given, so one process
  // answers all six.
  for (const char* name : names) questions += std::string(" -ex 'info address ") + name + "'";
  const std::string program_and_streams = questions + " " + quote(stripped) + " 2>&1";

  // Without the DWARF, the stripped program names nothing.
  const Output before = run(gdb + program_and_streams);
  // The control run: it shows that the names found later come from the DWARF and not from the
  // executable.
  EXPECT_NE(before.text.find("No symbol \"main\""), std::string::npos) << before.text;

  // add-symbol-file has to come before the questions, which are answered with the symbols loaded
  // so far. Quoting keeps the command and its path together as one argument.
  const Output after = run(gdb + " -ex " + quote("add-symbol-file " + dwarf) + program_and_streams);
  ASSERT_EQ(after.status, 0) << after.text;
  for (const char* name : names) {
    auto symbol = std::find_if(symbols.begin(), symbols.end(),
                               [&](const Symbol& s) { return s.name == name; });
    // Must stop the test here, since the iterator is dereferenced below.
    ASSERT_NE(symbol, symbols.end()) << name << " not in nm output:\n" << nm.text;
    std::ostringstream expected;
    // The address is nm's, unrelocated, because the program is not running. The final dot makes
    // the match exact: 0x1139. is not found in 0x11390.
    expected << "Symbol \"" << name << "\" is "
             << (is_function(symbol->type) ? "a function at address" : "static storage at address")
             << " 0x" << std::hex << symbol->address << ".";
    EXPECT_NE(after.text.find(expected.str()), std::string::npos) << expected.str() << "\nin:\n"
                                                                  << after.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, GdbNames,
                         testing::Values(Class{"64bit", "-m64"}, Class{"32bit", "-m32"}),
                         CaseName());

}  // namespace
