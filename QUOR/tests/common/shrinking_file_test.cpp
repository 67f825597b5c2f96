// Real files cut short while they are parsed, at every read of the parse and to
// several sizes: the parse gives null or a smaller result, never a crash or a read
// of memory it did not fill.
#include "common/shrinking_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QUOR/ELF.hpp"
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

const char* const kSource =
    "static int a, b; int *t[] = {&a, &b, &a, &b}; int main(void) { return *t[1]; }\n";

long elf_census(const Source& input) {
  auto binary = QUOR::ELF::Parser::parse_source(input, QUOR::ELF::ParserConfig::all());
  if (!binary) return -1;
  return static_cast<long>(binary->relocations().size() + binary->segments().size() +
                           binary->sections().size() + binary->dynamic_entries().size());
}

std::vector<Format> formats() {
  return {
      {"elf",
       [] {
         if (!support::have(support::tool::gcc)) return std::string();
         return support::compile_once(
             "shrinking.elf", kSource,
             support::quote(support::tool::gcc) + " -O1 -pie -fPIE -o {out} {src}");
       },
       elf_census},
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
