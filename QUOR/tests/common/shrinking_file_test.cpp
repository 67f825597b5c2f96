// Real files cut short while they are parsed, at every read of the parse and to
// several sizes: the parse gives null or a smaller result, never a crash or a read
// of memory it did not fill.
#include "common/shrinking_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MachO/crafted.hpp"
#include "QUOR/ELF.hpp"
#include "QUOR/MachO.hpp"
#include "QUOR/PE.hpp"
#include "common/case_name.hpp"
#include "common/source.hpp"
#include "common/toolchain.hpp"

namespace {

namespace support = quor_test::support;
using QUOR::detail::Source;

/// What a parse of `input` found, as one number that can only fall when the file has
/// less to offer: -1 for no result.
using Census = std::function<long(const Source& input)>;

struct Format {
  std::string name;
  std::function<std::string()> make;  // a real file of the format, or "" to skip
  Census census;
};
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

const char* const kSource =
    "static int a, b; int *t[] = {&a, &b, &a, &b}; int main(void) { return *t[1]; }\n";

long elf_census(const Source& input) {
  auto binary = QUOR::ELF::Parser::parse_source(input, QUOR::ELF::ParserConfig::all());
  if (!binary) return -1;
  return static_cast<long>(binary->relocations().size() + binary->segments().size() +
                           binary->sections().size() + binary->dynamic_entries().size());
}

long pe_census(const Source& input) {
  auto binary = QUOR::PE::Parser::parse_source(input, QUOR::PE::ParserConfig::all());
  if (!binary) return -1;
  return static_cast<long>(binary->sections().size() + binary->exceptions().size() +
                           (binary->load_configuration() != nullptr));
}

long macho_census(const Source& input) {
  auto fat = QUOR::MachO::Parser::parse_source(input, QUOR::MachO::ParserConfig::deep());
  if (!fat) return -1;
  long found = 0;
  for (auto& binary : *fat) found += static_cast<long>(binary.commands().size());
  return found;
}

// A fat file of two slices with a segment and a few other commands each.
std::string fat_file() {
  quor_test::ThinImage thin(true, false);
  thin.segment({"__TEXT", 0x100000000, 0x1000, 0, 0x1000, 2}).command(0x26, 16).command(0x2a, 16);
  const std::vector<uint8_t> slice = thin.bytes();
  return support::write_file(
      "shrinking-source.fat",
      quor_test::fat_file(false,
                          {{quor_test::ThinImage::kX86_64, 3, 0x1000, slice.size()},
                           {quor_test::ThinImage::kX86_64, 3, 0x3000, slice.size()}},
                          {slice, slice}, 0x5000));
}

// A real file that `compiler` makes from kSource with `flags`, or "" without it.
std::function<std::string()> compiled(const char* compiler, const std::string& name,
                                      const std::string& flags) {
  return [=] {
    if (!support::have(compiler)) return std::string();
    return support::compile_once(name, kSource,
                                 support::quote(compiler) + " " + flags + " -o {out} {src}");
  };
}

std::vector<Format> formats() {
  return {
      {"elf", compiled(support::tool::gcc, "shrinking.elf", "-O1 -pie -fPIE"), elf_census},
      {"pe", compiled(support::tool::mingw64, "shrinking.exe", "-O1"), pe_census},
      {"macho", fat_file, macho_census},
  };
}
class ShrinkingFileTest : public testing::TestWithParam<Format> {};

TEST_P(ShrinkingFileTest, EveryReadMayFindTheFileCut) {
  const Format& format = GetParam();
  const std::string original = format.make();
  if (original.empty()) GTEST_SKIP() << "no toolchain for " << format.name;
  const std::vector<uint8_t> bytes = support::read_bytes(original);
  const std::string path = support::write_file("shrinking-" + format.name, bytes);

  support::ShrinkingFile whole(path, -1, 0);
  ASSERT_TRUE(whole.is_open());
  const long full = format.census(Source(whole));
  ASSERT_GT(full, 0);

  // Cuts at the first reads drop the whole result, cuts at the last ones part of it.
  ASSERT_GE(whole.reads(), 4);
  long smaller = 0;
  for (long cut_at = 0; cut_at < whole.reads(); ++cut_at) {
    for (uint64_t cut_to : {uint64_t{0}, uint64_t{100}, bytes.size() / 2, bytes.size() - 1}) {
      support::write_file("shrinking-" + format.name, bytes);
      support::ShrinkingFile shrinking(path, cut_at, cut_to);
      ASSERT_TRUE(shrinking.is_open());
      const long found = format.census(Source(shrinking));
      EXPECT_LE(found, full) << "cut to " << cut_to << " bytes before read " << cut_at;
      if (found < full) ++smaller;
    }
  }
  EXPECT_GT(smaller, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ShrinkingFileTest, testing::ValuesIn(formats()),
                         support::CaseName());

}  // namespace
