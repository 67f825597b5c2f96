// What the parsers log about a file they are given by path: in one style for every
// format, each record naming the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "QUOR/ELF/Parser.hpp"
#include "QUOR/MachO/Parser.hpp"
#include "QUOR/PE/Parser.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

namespace {

using quor_test::support::LogCapture;

struct Format {
  const char* name;
  std::function<bool(const std::string&)> parses;
};

const Format kFormats[] = {
    {"ELF", [](const std::string& p) { return QUOR::ELF::Parser::parse(p) != nullptr; }},
    {"PE", [](const std::string& p) { return QUOR::PE::Parser::parse(p) != nullptr; }},
    {"Mach-O", [](const std::string& p) { return QUOR::MachO::Parser::parse(p) != nullptr; }},
};

TEST(ParseFile, AFileThatCannotBeOpenedIsOneErrorNamingItInEveryFormat) {
  const std::string missing = quor_test::support::scratch_path("no such file");
  const std::string folder = quor_test::support::scratch_dir();
  for (const auto& format : kFormats) {
    const std::pair<std::string, const char*> cases[] = {
        {missing, "no such file"},
        {missing + "/below", "no such file"},
        {folder, "a folder, not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& [path, why] : cases) {
      SCOPED_TRACE(std::string(format.name) + " " + path);
      LogCapture log;
      EXPECT_FALSE(format.parses(path));
      EXPECT_EQ(log.text(),
                "error|'" + path + "': " + format.name + ": cannot open the file: " + why + "\n");
    }
  }
}

TEST(ParseFile, ARecordFromInsideTheParseNamesTheFile) {
  // An ELF64 header whose program header table (at 0x40) runs past the file's end.
  std::vector<uint8_t> header(64, 0);
  const uint8_t ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
  std::copy(std::begin(ident), std::end(ident), header.begin());
  header[16] = 2;     // ET_EXEC
  header[18] = 0x3e;  // x86-64
  header[20] = 1;     // version
  header[32] = 0x40;  // e_phoff
  header[52] = 64;    // e_ehsize
  header[54] = 56;    // e_phentsize
  header[56] = 4;     // e_phnum
  const std::string path = quor_test::support::write_file("truncated.elf", header);
  LogCapture log;
  QUOR::ELF::Parser::parse(path);
  EXPECT_NE(log.text().find("'" + path + "': ELF program header table at 0x40"), std::string::npos)
      << log.text();
  // Once the parse is over, records name no file.
  QUOR::logging::named::log("quor-test", QUOR::logging::INFO, "after");
  EXPECT_NE(log.text().find("info|after\n"), std::string::npos) << log.text();
}

}  // namespace
