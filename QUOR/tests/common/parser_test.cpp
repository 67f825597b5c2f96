// The format-independent parser: each file goes to the parser of its format, a fat
// Mach-O file yields its first slice that parses, and a file of no format (or no
// file) yields nothing. Real files come from the toolchains; the broken fat files
// are the real one with a field changed.
#include "QUOR/Parser.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <utility>

#include "QUOR/ELF.hpp"
#include "QUOR/MachO.hpp"
#include "QUOR/PE.hpp"
#include "common/case_name.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace quor_test::support;
using QUOR::ARCHITECTURES;
using QUOR::FORMATS;

// Needs no C library, so that every target links or compiles it without an SDK.
const char* const kProgram = "int counter = 5;\nint main(void) { return counter; }\n";

std::string clang_object(const std::string& target) {
  return compile_once(target + ".o", kProgram,
                      quote(tool::clang) + " --target=" + target + " -c {src} -o {out}");
}

// llvm-lipo lays out the x86_64 slice first, whatever order it is given the slices in.
std::string lipo_fat() {
  const std::string arm64 = clang_object("arm64-apple-macos11");
  const std::string x86_64 = clang_object("x86_64-apple-macos11");
  if (arm64.empty() || x86_64.empty()) return {};
  return make_once("two.fat", quote(tool::lipo) + " -create " + quote(arm64) + " " + quote(x86_64) +
                                  " -output {out}");
}

// The fat header is big-endian; its fat_arch entries (cputype, cpusubtype, offset,
// size, align) follow it, 20 bytes each.
constexpr size_t kFatArch = 8, kFatArchSize = 20, kOffset = 8, kSize = 12;

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
         b.at(at + 3);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}
size_t slice_offset(const std::vector<uint8_t>& b, size_t slice) {
  return get32(b, kFatArch + slice * kFatArchSize + kOffset);
}

// The lipo file with `patch` applied, as `name`.
std::string patched_fat(const std::string& name,
                        const std::function<void(std::vector<uint8_t>&)>& patch) {
  const std::string fat = lipo_fat();
  if (fat.empty()) return {};
  std::vector<uint8_t> bytes = read_bytes(fat);
  patch(bytes);
  return write_file(name, bytes);
}

struct Row {
  const char* name;
  std::function<std::string()> make;  // the file; empty when this machine cannot make it
  std::optional<FORMATS> format;      // none: the parser yields nothing
  ARCHITECTURES architecture = ARCHITECTURES::UNKNOWN;
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row kRows[] = {
    {"gcc_elf_object",
     [] { return compile_once("elf.o", kProgram, quote(tool::gcc) + " -c {src} -o {out}"); },
     FORMATS::ELF, ARCHITECTURES::X86_64},
    {"mingw_x86_64_pe",
     [] { return compile_once("pe.exe", kProgram, quote(tool::mingw64) + " {src} -o {out}"); },
     FORMATS::PE, ARCHITECTURES::X86_64},
    {"clang_macho_object", [] { return clang_object("x86_64-apple-macos11"); }, FORMATS::MACHO,
     ARCHITECTURES::X86_64},
    {"fat_first_slice", lipo_fat, FORMATS::MACHO, ARCHITECTURES::X86_64},
    {"fat_arm64_listed_first",
     [] {
       return patched_fat("swapped.fat", [](auto& b) {
         std::swap_ranges(b.begin() + kFatArch, b.begin() + kFatArch + kFatArchSize,
                          b.begin() + kFatArch + kFatArchSize);
       });
     },
     FORMATS::MACHO, ARCHITECTURES::ARM64},
    {"fat_first_slice_bad_magic",
     [] { return patched_fat("bad-magic.fat", [](auto& b) { put32(b, slice_offset(b, 0), 0); }); },
     FORMATS::MACHO, ARCHITECTURES::ARM64},
    {"fat_first_slice_cut_to_its_header",
     [] { return patched_fat("cut.fat", [](auto& b) { put32(b, kFatArch + kSize, 32); }); },
     FORMATS::MACHO, ARCHITECTURES::ARM64},
    {"fat_no_slice_parses",
     [] {
       return patched_fat("no-slice.fat", [](auto& b) {
         put32(b, slice_offset(b, 0), 0);
         put32(b, slice_offset(b, 1), 0);
       });
     },
     std::nullopt},
    {"text", [] { return write_file("notes.txt", "int main(void) { return 0; }\n"); },
     std::nullopt},
    {"empty", [] { return write_file("empty", ""); }, std::nullopt},
    {"missing", [] { return scratch_path("missing"); }, std::nullopt},
    {"directory", [] { return scratch_dir(); }, std::nullopt},
};

class GenericParser : public ::testing::TestWithParam<Row> {};

TEST_P(GenericParser, HandsEachFileToTheParserOfItsFormat) {
  const Row& row = GetParam();
  const std::string path = row.make();
  if (path.empty()) GTEST_SKIP() << "this machine cannot make " << row.name;
  std::unique_ptr<QUOR::Binary> binary = QUOR::Parser::parse(path);
  if (!row.format) {
    EXPECT_EQ(binary, nullptr);
    return;
  }
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(binary->format(), *row.format);
  EXPECT_EQ(binary->architecture(), row.architecture);
  if (*row.format != FORMATS::MACHO) return;
  // The same slice the Mach-O parser puts first among those that parse.
  auto fat = QUOR::MachO::Parser::parse(path);
  ASSERT_NE(fat, nullptr);
  EXPECT_EQ(static_cast<QUOR::MachO::Binary&>(*binary).fat_offset(), fat->at(0)->fat_offset());
}

INSTANTIATE_TEST_SUITE_P(Files, GenericParser, ::testing::ValuesIn(kRows), CaseName());

// Opening a FIFO for reading waits for a writer, which may never come: a named pipe
// where a file was expected must be refused at once, by every entry point that takes
// a path. Should a call block all the same, the test reports it and then opens the
// pipe for writing itself, so that the call returns and the test ends.
TEST(GenericParser, RefusesANamedPipeWithoutWaitingForAWriter) {
  const std::string fifo = scratch_path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto verdicts = std::async(std::launch::async, [&] {
    return std::vector<bool>{QUOR::ELF::is_elf(fifo),
                             QUOR::MachO::is_macho(fifo),
                             QUOR::MachO::is_fat(fifo),
                             QUOR::PE::is_pe(fifo),
                             QUOR::Parser::parse(fifo) != nullptr,
                             QUOR::ELF::Parser::parse(fifo) != nullptr,
                             QUOR::MachO::Parser::parse(fifo) != nullptr,
                             QUOR::PE::Parser::parse(fifo) != nullptr};
  });
  if (verdicts.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "a call on a named pipe waits for a writer";
    while (verdicts.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
  }
  EXPECT_EQ(verdicts.get(), std::vector<bool>(8, false));
}

}  // namespace
