// Which files are Mach-O, which are fat, and what the format-independent parser
// makes of each.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "MachO/case_name.hpp"
#include "MachO/crafted.hpp"
#include "MachO/toolchain.hpp"
#include "QUOR/MachO.hpp"
#include "QUOR/Parser.hpp"

using namespace QUOR::MachO;

namespace {

std::string crafted(const std::string& name, const std::vector<uint8_t>& bytes) {
  return quor_test::write_bytes(name, bytes);
}

// Writes only the magic and the count, big-endian, and zeros up to 64 bytes, so no entry describes
// a real slice. Such files show that detection goes by the header alone.
std::string fat_header_only(uint32_t magic, uint32_t count) {
  std::vector<uint8_t> bytes;
  quor_test::put32(bytes, 0, magic, true);
  quor_test::put32(bytes, 4, count, true);
  bytes.resize(64);
  // Magic and count, both in decimal, are part of the name, so that cases with different headers
  // get different files.
  return crafted("header-" + std::to_string(magic) + "-" + std::to_string(count), bytes);
}

// The x86_64 slice comes first, and it is the one the format-independent parser is expected to
// return for the whole file.
std::string lipo_fat() {
  return quor_test::fat_of("two.fat", {quor_test::object_for("x86_64-apple-macos11"),
                                       quor_test::object_for("arm64-apple-macos11")});
}

struct DetectCase {
  const char* name;
  // Runs in the test body, not when the table is built, so a toolchain is called only for the case
  // being run. It returns a path, empty when the file cannot be made.
  std::function<std::string()> make;
  bool macho;
  bool fat;
  QUOR::ARCHITECTURES parsed;  // what QUOR::Parser::parse yields; UNKNOWN: no Mach-O binary
};
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

// The header-only fat files count as Mach-O and fat but yield no binary, since their slices are
// empty. Two fat64 entries would need 8 + 2 * 32 = 72 bytes, more than the 64 there, and the file
// is still detected as fat. Java class files share the magic 0xCAFEBABE: their minor and major
// version stand where the count would be, so 0x0003002D is version 45.3 and far too large a count.
const DetectCase kFiles[] = {
    {"thin_64", [] { return quor_test::object_for("x86_64-apple-macos11"); }, true, false,
     QUOR::ARCHITECTURES::X86_64},
    {"thin_32", [] { return quor_test::object_for("i386-apple-macos10.13"); }, true, false,
     QUOR::ARCHITECTURES::X86},
    {"thin_big_endian",
     [] {
       // The smallest thin case: a 32-bit big-endian header and one segment without sections,
       // padded to 0x100 bytes.
       return crafted("ppc", quor_test::ThinImage(false, true, 18)
                                 .segment({"__TEXT", 0x1000, 0x1000, 0, 0x100})
                                 .bytes());
     },
     true, false, QUOR::ARCHITECTURES::PPC},
    {"fat", lipo_fat, true, true, QUOR::ARCHITECTURES::X86_64},
    {"fat_one_arch_header_only", [] { return fat_header_only(0xCAFEBABE, 1); }, true, true,
     QUOR::ARCHITECTURES::UNKNOWN},
    {"fat64_header_only", [] { return fat_header_only(0xCAFEBABF, 2); }, true, true,
     QUOR::ARCHITECTURES::UNKNOWN},
    {"fat_no_arch", [] { return fat_header_only(0xCAFEBABE, 0); }, false, false,
     QUOR::ARCHITECTURES::UNKNOWN},
    {"class_file_java_1_1", [] { return fat_header_only(0xCAFEBABE, 0x0003002D); }, false, false,
     QUOR::ARCHITECTURES::UNKNOWN},
    {"class_file_javac", quor_test::java_class, false, false, QUOR::ARCHITECTURES::UNKNOWN},
    {"elf_object", quor_test::elf_object, false, false, QUOR::ARCHITECTURES::UNKNOWN},
    {"pe_image", quor_test::pe_image, false, false, QUOR::ARCHITECTURES::UNKNOWN},
    {"empty", [] { return crafted("empty", {}); }, false, false, QUOR::ARCHITECTURES::UNKNOWN},
    {"three_bytes",
     [] {
       // The first three bytes of the little-endian 64-bit magic 0xFEEDFACF, one short of a whole
       // one.
       return crafted("short", {0xCF, 0xFA, 0xED});
     },
     false, false, QUOR::ARCHITECTURES::UNKNOWN},
    {"missing", [] { return quor_test::scratch_dir() + "/does-not-exist"; }, false, false,
     QUOR::ARCHITECTURES::UNKNOWN},
    {"directory", [] { return quor_test::scratch_dir(); }, false, false,
     QUOR::ARCHITECTURES::UNKNOWN},
};

class Detect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detect, TellsMachOAndFatFilesApart) {
  const DetectCase& c = GetParam();
  std::string path = c.make();
  // An empty path comes from a missing tool, not from the parser, so the case is skipped rather
  // than failed.
  if (path.empty()) GTEST_SKIP() << "the toolchain cannot make " << c.name;
  EXPECT_EQ(is_macho(path), c.macho);
  EXPECT_EQ(is_fat(path), c.fat);
  // The overloads that take bytes must agree with those that take a path, also for the missing
  // file and the directory.
  EXPECT_EQ(is_macho(quor_test::read_bytes(path)), c.macho);
  EXPECT_EQ(is_fat(quor_test::read_bytes(path)), c.fat);

  // ELF and PE go to their own parsers; nothing else is read as Mach-O.
  auto binary = QUOR::Parser::parse(path);
  // A null result counts as not Mach-O, and the format is compared because ELF and PE files may
  // well give a binary here.
  bool macho = binary && binary->format() == QUOR::FORMATS::MACHO;
  EXPECT_EQ(macho, c.parsed != QUOR::ARCHITECTURES::UNKNOWN);
  if (macho) {
    EXPECT_EQ(binary->architecture(), c.parsed);
  }
  // The Mach-O parser called directly must accept the same files as the general one, and give null
  // for the rest.
  EXPECT_EQ(Parser::parse(path) != nullptr, c.parsed != QUOR::ARCHITECTURES::UNKNOWN);
}

INSTANTIATE_TEST_SUITE_P(Files, Detect, ::testing::ValuesIn(kFiles), quor_test::CaseName());

}  // namespace
