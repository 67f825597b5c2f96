// gdb as a real client: DWARF built for a stripped executable from the symbols of
// its unstripped twin lets gdb name the functions and globals again.
#include <fstream>
#include <regex>
#include <sstream>

#include "DWARF/support.hpp"
#include "QUOR/DWARF.hpp"
#include "QUOR/ELF/Parser.hpp"

namespace {

using namespace QUOR::dwarf;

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
    if (!(fields >> address >> size >> type >> name) || type.size() != 1) continue;
    symbols.push_back(
        {name, std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16), type[0]});
  }
  return symbols;
}

bool is_function(char type) { return type == 'T' || type == 't'; }
bool is_data(char type) { return std::string("BbDdRr").find(type) != std::string::npos; }
bool is_external(char type) { return type >= 'A' && type <= 'Z'; }

class GdbNames : public testing::TestWithParam<const char*> {};

TEST_P(GdbNames, ResolveFunctionsAndGlobalsOfAStrippedExecutable) {
  QUOR_REQUIRE_TOOL(QUOR_TOOL_GCC);
  QUOR_REQUIRE_TOOL(QUOR_TOOL_GDB);
  QUOR_REQUIRE_TOOL(QUOR_TOOL_NM);
  QUOR_REQUIRE_TOOL(QUOR_TOOL_STRIP);
  const std::string flag = GetParam();
  auto dir = quor_test::fresh_dir("gdb" + flag);
  const std::string source = (dir / "program.c").string();
  const std::string program = (dir / "program").string();
  const std::string stripped = (dir / "program.stripped").string();
  const std::string dwarf = (dir / "program.dwarf").string();
  std::ofstream(source) << kProgram;

  auto compiled =
      quor_test::run(std::string(QUOR_TOOL_GCC) + " " + flag + " -O0 -o " + program + " " + source);
  if (compiled.status != 0) GTEST_SKIP() << "gcc " << flag << " cannot link: " << compiled.output;
  ASSERT_EQ(quor_test::run(std::string(QUOR_TOOL_STRIP) + " -o " + stripped + " " + program).status,
            0);
  auto nm = quor_test::run(std::string(QUOR_TOOL_NM) + " -S --defined-only " + program);
  ASSERT_EQ(nm.status, 0) << nm.output;
  std::vector<Symbol> symbols = sized_symbols(nm.output);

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

  std::string gdb = std::string(QUOR_TOOL_GDB) + " -batch -nx";
  std::string questions;
  const char* names[] = {"main", "compute", "helper", "g_counter", "g_hidden", "g_message"};
  for (const char* name : names) questions += std::string(" -ex 'info address ") + name + "'";

  // Without the DWARF, the stripped program names nothing.
  auto before = quor_test::run(gdb + questions + " " + stripped);
  EXPECT_NE(before.output.find("No symbol \"main\""), std::string::npos) << before.output;

  auto after =
      quor_test::run(gdb + " -ex 'add-symbol-file " + dwarf + "'" + questions + " " + stripped);
  ASSERT_EQ(after.status, 0) << after.output;
  for (const char* name : names) {
    auto symbol = std::find_if(symbols.begin(), symbols.end(),
                               [&](const Symbol& s) { return s.name == name; });
    ASSERT_NE(symbol, symbols.end()) << name << " not in nm output:\n" << nm.output;
    std::ostringstream expected;
    expected << "Symbol \"" << name << "\" is "
             << (is_function(symbol->type) ? "a function at address" : "static storage at address")
             << " 0x" << std::hex << symbol->address << ".";
    EXPECT_NE(after.output.find(expected.str()), std::string::npos) << expected.str() << "\nin:\n"
                                                                    << after.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, GdbNames, testing::Values("-m64", "-m32"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param + 2) + "bit";
                         });

}  // namespace
