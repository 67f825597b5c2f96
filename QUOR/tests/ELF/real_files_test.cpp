// Files that the toolchains make during the run, and large files of the system,
// parsed and compared with readelf: every relocation (address, type, count, in
// order), the program headers, the image base and offset translations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support.hpp"

namespace {

using QUOR::ARCHITECTURES;
using QUOR::ENDIANNESS;
using quor_test::work_dir;

// Data pointers to local objects become RELATIVE (or RELR) relocations once linked;
// the external references and the TLS variable give each machine its own kinds.
constexpr const char* kLibrarySource = R"(
extern int ext_fn(int);
extern int ext_var;
int local_var = 1;
int *ptr_to_local = &local_var;
int *ptr_to_ext = &ext_var;
static int (*fnptr)(int) = ext_fn;
static int hidden[4];
int *hidden_ptrs[] = {&hidden[0], &hidden[1], &hidden[2], &hidden[3], &hidden[1], &hidden[0]};
__thread int tls_var;
int entry(int x) { return ext_fn(x) + ext_var + local_var + tls_var + fnptr(x) + *hidden_ptrs[x]; }
)";

// The table holds 72 adjacent pointers, more than the 63 words one 64-bit RELR bitmap covers. If a
// run starts at table[0], the other 71 slots need a second bitmap (63 + 8), so the decoder has to
// carry its position from one bitmap to the next.
constexpr const char* kProgramSource = R"(
int puts(const char*);
static int a, b, c;
int *table[] = {&a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c,
                &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c,
                &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c,
                &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &c};
const char *message = "hello";
int main(void) { puts(message); return *table[1]; }
)";

// What a row needs before its steps run; obtain() gives up on the row when tool_path() has no path
// for one of these.
enum class Tool { GCC, CLANG, OBJCOPY, NONE };

// One row of the table, of one of two kinds: a system file, with system_path set and no steps, or
// a built file, with system_path null and steps that end by writing {out}. The remaining fields
// are the values the parser must report.
struct RealFile {
  const char* name;
  // Shell steps run in the work folder, with {lib} and {prog} the sources, {out}
  // the file to test and {tmp} a scratch file; empty for a system file.
  std::vector<const char*> steps;
  // Checked before the first step. A compiler used only as the fallback after "||" is not listed;
  // if it fails too, the step fails and the row is skipped.
  std::vector<Tool> tools;
  const char* system_path;  // for a file already on the machine
  ARCHITECTURES architecture;
  bool is64;
  ENDIANNESS endianness;
  // Makes readelf run with -D, so that it finds the relocation tables through the dynamic segment.
  bool no_section_headers;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RealFile& f) { return os << f.name; }

// The paths are macros set by the build; obtain() takes an empty one to mean that the tool is
// absent.
const char* tool_path(Tool tool) {
  switch (tool) {
    case Tool::GCC: return QUOR_TEST_GCC;
    case Tool::CLANG: return QUOR_TEST_CLANG;
    case Tool::OBJCOPY: return QUOR_TEST_LLVM_OBJCOPY;
    case Tool::NONE: break;
  }
  return "";
}

constexpr auto X64 = ARCHITECTURES::X86_64;
constexpr auto LE = ENDIANNESS::LITTLE;
constexpr auto BE = ENDIANNESS::BIG;

// The name does more than label a row. It becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores; it also names the output file, and "relr" in it
// makes AgreeWithReadelf demand at least one RELR relocation.
const RealFile kFiles[] = {
    {"x86_64_object", {"gcc -c -O1 {lib} -o {out}"}, {Tool::GCC}, nullptr, X64, true, LE, false},
    {"x86_64_pie",
     {"gcc -O1 -fPIE -pie {prog} -o {out}"},
     {Tool::GCC},
     nullptr,
     X64,
     true,
     LE,
     false},
    {"x86_64_non_pie",
     {"gcc -O1 -fno-pie -no-pie {prog} -o {out}"},
     {Tool::GCC},
     nullptr,
     X64,
     true,
     LE,
     false},
    {"x86_64_shared",
     {"gcc -O1 -shared -fPIC {lib} -o {out}"},
     {Tool::GCC},
     nullptr,
     X64,
     true,
     LE,
     false},
    {"x86_64_relr",
     {"gcc -O1 -fPIE -pie -Wl,-z,pack-relative-relocs {prog} -o {out} || "
      "clang -O1 -fPIE -pie -fuse-ld=lld -Wl,--pack-dyn-relocs=relr {prog} -o {out}"},
     {Tool::GCC},
     nullptr,
     X64,
     true,
     LE,
     false},
    {"x86_64_relr_no_section_headers",
     {"gcc -O1 -fPIE -pie -Wl,-z,pack-relative-relocs {prog} -o {tmp} || "
      "clang -O1 -fPIE -pie -fuse-ld=lld -Wl,--pack-dyn-relocs=relr {prog} -o {tmp}",
      "{objcopy} --strip-sections {tmp} {out}"},
     {Tool::GCC, Tool::OBJCOPY},
     nullptr,
     X64,
     true,
     LE,
     true},
    {"i386_object",
     {"gcc -m32 -c -O1 {lib} -o {out}"},
     {Tool::GCC},
     nullptr,
     ARCHITECTURES::X86,
     false,
     LE,
     false},
    {"i386_shared",
     {"gcc -m32 -O1 -shared -fPIC -nostdlib {lib} -o {out}"},
     {Tool::GCC},
     nullptr,
     ARCHITECTURES::X86,
     false,
     LE,
     false},
    {"aarch64_object",
     {"clang --target=aarch64-linux-gnu -c -O1 {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::ARM64,
     true,
     LE,
     false},
    {"aarch64_shared_relr",
     {"clang --target=aarch64-linux-gnu -fuse-ld=lld -O1 -shared -fPIC -nostdlib "
      "-Wl,--pack-dyn-relocs=relr {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::ARM64,
     true,
     LE,
     false},
    {"aarch64_be_object",
     {"clang --target=aarch64_be-linux-gnu -c -O1 {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::ARM64,
     true,
     BE,
     false},
    {"arm_object",
     {"clang --target=arm-linux-gnueabihf -c -O1 {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::ARM,
     false,
     LE,
     false},
    {"thumb_object",
     {"clang --target=arm-linux-gnueabihf -mthumb -c -O1 {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::ARM,
     false,
     LE,
     false},
    {"thumb_shared",
     {"clang --target=arm-linux-gnueabihf -mthumb -fuse-ld=lld -O1 -shared -fPIC -nostdlib "
      "{lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::ARM,
     false,
     LE,
     false},
    {"mips_object",
     {"clang --target=mips-linux-gnu -c -O1 {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::MIPS,
     false,
     BE,
     false},
    {"mips64el_object",
     {"clang --target=mips64el-linux-gnuabi64 -c -O1 {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::MIPS,
     true,
     LE,
     false},
    {"mips64_object",
     {"clang --target=mips64-linux-gnuabi64 -c -O1 {lib} -o {out}"},
     {Tool::CLANG},
     nullptr,
     ARCHITECTURES::MIPS,
     true,
     BE,
     false},
    {"system_libjvm",
     {},
     {},
     "/usr/lib/jvm/java-17-openjdk-amd64/lib/server/libjvm.so",
     X64,
     true,
     LE,
     false},
    {"system_ls", {}, {}, "/bin/ls", X64, true, LE, false},
};

// Field widths from the psABI documents, for the types these files carry; checked
// wherever readelf names one of them.
const std::map<std::string, size_t> kFieldBits = {
    {"R_X86_64_64", 64},
    {"R_X86_64_PC32", 32},
    {"R_X86_64_PLT32", 32},
    {"R_X86_64_GOTPCREL", 32},
    {"R_X86_64_REX_GOTPCRELX", 32},
    {"R_X86_64_GOTPCRELX", 32},
    {"R_X86_64_32S", 32},
    {"R_X86_64_32", 32},
    {"R_X86_64_GLOB_DAT", 64},
    {"R_X86_64_JUMP_SLOT", 64},
    {"R_X86_64_RELATIVE", 64},
    {"R_X86_64_DTPMOD64", 64},
    {"R_X86_64_TPOFF32", 32},
    {"R_X86_64_TLSGD", 32},
    {"R_X86_64_GOTTPOFF", 32},
    {"R_X86_64_COPY", 0},
    {"R_386_32", 32},
    {"R_386_PC32", 32},
    {"R_386_GOTPC", 32},
    {"R_386_GOTOFF", 32},
    {"R_386_GOT32X", 32},
    {"R_386_PLT32", 32},
    {"R_386_GLOB_DAT", 32},
    {"R_386_JUMP_SLOT", 32},
    {"R_386_RELATIVE", 32},
    {"R_386_TLS_LE", 32},
    {"R_386_TLS_DTPMOD32", 32},
    {"R_386_TLS_DTPOFF32", 32},
    {"R_AARCH64_ABS64", 64},
    {"R_AARCH64_CALL26", 32},
    {"R_AARCH64_ADR_PREL_PG_HI21", 32},
    {"R_AARCH64_ADD_ABS_LO12_NC", 32},
    {"R_AARCH64_LDST32_ABS_LO12_NC", 32},
    {"R_AARCH64_LDST64_ABS_LO12_NC", 32},
    {"R_AARCH64_ADR_GOT_PAGE", 32},
    {"R_AARCH64_LD64_GOT_LO12_NC", 32},
    {"R_AARCH64_TLSLE_ADD_TPREL_HI12", 32},
    {"R_AARCH64_GLOB_DAT", 64},
    {"R_AARCH64_JUMP_SLOT", 64},
    {"R_AARCH64_RELATIVE", 64},
    {"R_AARCH64_TLSDESC", 128},
    {"R_ARM_ABS32", 32},
    {"R_ARM_CALL", 32},
    {"R_ARM_JUMP24", 32},
    {"R_ARM_MOVW_ABS_NC", 32},
    {"R_ARM_MOVT_ABS", 32},
    {"R_ARM_THM_CALL", 32},
    {"R_ARM_GLOB_DAT", 32},
    {"R_ARM_JUMP_SLOT", 32},
    {"R_ARM_RELATIVE", 32},
    {"R_ARM_TLS_DTPMOD32", 32},
    {"R_ARM_TLS_DTPOFF32", 32},
    {"R_ARM_TLS_LE32", 32},
    {"R_ARM_REL32", 32},
    {"R_ARM_GOT_BREL", 32},
    {"R_ARM_V4BX", 32},
    {"R_MIPS_32", 0},
    {"R_MIPS_64", 0},
    {"R_MIPS_CALL16", 0},
    {"R_MIPS_HI16", 0},
};

// What a RELR entry stands for on each machine readelf leaves it unnamed for.
uint32_t relative_type(ARCHITECTURES architecture) {
  // Called for rows that readelf prints without a type, so the test has to supply the number the
  // parser should report. An architecture added with RELR rows needs its own case here, or its
  // relocations are compared with type 0.
  switch (architecture) {
    case ARCHITECTURES::X86_64: return 8;    // R_X86_64_RELATIVE
    case ARCHITECTURES::ARM64: return 1027;  // R_AARCH64_RELATIVE
    default: return 0;
  }
}

// Replaces each placeholder wherever it occurs: with {out} mapped to /w/a, "-o {out}" becomes "-o
// /w/a".
std::string substitute(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    // The search restarts at the beginning after each replacement, so a value must not contain its
    // own key, or the loop would not end.
    for (size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

// Both tests get their file from obtain() and turn an empty result into a skip. GoogleTest makes a
// new fixture for each test, so a built file is made again for the second test and removed after
// each.
class RealFiles : public ::testing::TestWithParam<RealFile> {
 protected:
  // The file to test, or an empty string (with the test marked skipped) when it
  // cannot be made here.
  std::string obtain() {
    const RealFile& f = GetParam();
    if (f.system_path) {
      // A system file is returned before made_ is filled, which keeps TearDown from deleting it.
      if (!std::filesystem::exists(f.system_path)) return {};
      return f.system_path;
    }
    for (Tool tool : f.tools) {
      if (std::string(tool_path(tool)).empty()) return {};
    }
    const std::string dir = work_dir() + "/";
    const std::string lib = dir + "library.c", prog = dir + "program.c";
    // The two sources have the same names in every test process. write_file replaces them by a
    // rename, so a compiler running in another process sees a whole file.
    quor_test::write_file(lib, kLibrarySource);
    quor_test::write_file(prog, kProgramSource);
    // Per process: ctest runs the tests of one file side by side.
    const std::string out = dir + f.name + "." + std::to_string(::getpid()), tmp = out + ".stage";
    // The braces are part of the keys; a bare "lib" would also match inside flags such as
    // -nostdlib.
    const std::map<std::string, std::string> values = {{"{lib}", lib},
                                                       {"{prog}", prog},
                                                       {"{out}", out},
                                                       {"{tmp}", tmp},
                                                       {"{objcopy}", QUOR_TEST_LLVM_OBJCOPY}};
    // Recorded before the steps run, so that what a failed step leaves behind is removed as well.
    made_ = {out, tmp, out + ".log"};
    for (const char* step : f.steps) {
      // A failing step counts as "cannot be made here", not as a test failure; the later steps are
      // not run.
      if (!quor_test::run(substitute(step, values), out + ".log")) return {};
    }
    return out;
  }

  void TearDown() override {
    // Removing a path that does not exist is no error, which matters because most rows never write
    // the .stage file.
    for (const auto& path : made_) std::filesystem::remove(path);
  }

 private:
  // Files for TearDown to delete; stays empty for a system file or when a tool is absent.
  std::vector<std::string> made_;
};

// Compares one parsed file with three readelf dumps: the header counts, the relocations and the
// LOAD rows. The ASSERT checks guard values that later lines dereference or index; the EXPECT
// checks let the rest of the comparison go on.
TEST_P(RealFiles, AgreeWithReadelf) {
  const RealFile& f = GetParam();
  if (std::string(QUOR_TEST_READELF).empty()) {
    GTEST_SKIP() << "readelf is not installed";
  }
  const std::string path = obtain();
  if (path.empty()) {
    GTEST_SKIP() << f.name << " cannot be made or found on this machine";
  }

  ASSERT_TRUE(QUOR::ELF::is_elf(path));
  auto binary = QUOR::ELF::Parser::parse(path, QUOR::ELF::ParserConfig::all());
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(binary->format(), QUOR::FORMATS::ELF);
  EXPECT_EQ(binary->architecture(), f.architecture);
  EXPECT_EQ(binary->is_64bit(), f.is64);
  EXPECT_EQ(binary->endianness(), f.endianness);

  const auto counts = quor_test::readelf_counts(path);
  ASSERT_TRUE(counts);
  // The first number of the pair is the program headers, the second the section headers.
  EXPECT_EQ(binary->segments().size(), counts->first);
  EXPECT_EQ(binary->sections().size(), counts->second);

  // Relocations: the same entries in the same order.
  const auto expected = quor_test::readelf_relocations(path, f.is64, f.no_section_headers);
  ASSERT_TRUE(expected);
  auto relocations = binary->relocations();
  // Must stop the test on a mismatch, because the loop uses the parser's position as an index into
  // readelf's rows.
  ASSERT_EQ(relocations.size(), expected->size());
  // named counts the rows whose width was checked against kFieldBits, relr those that readelf
  // printed without a type.
  size_t named = 0, relr = 0;
  for (auto it = relocations.begin(); it != relocations.end(); ++it) {
    const QUOR::ELF::Relocation& relocation = *it;
    const auto& row = (*expected)[it.distance()];
    SCOPED_TRACE(testing::Message() << "relocation " << it.distance() << " at 0x" << std::hex
                                    << row.address << " " << row.type_name);
    EXPECT_EQ(relocation.address(), row.address);
    // Only a RELR row lacks a type. Its encoding, its implied relative type and its width, one
    // machine word, are then checked instead.
    if (row.type) {
      EXPECT_EQ(relocation.type(), *row.type);
    } else {
      ++relr;
      EXPECT_EQ(relocation.encoding(), QUOR::ELF::Relocation::ENCODING::RELR);
      EXPECT_EQ(relocation.type(), relative_type(f.architecture));
      EXPECT_EQ(relocation.size(), f.is64 ? 64u : 32u);
    }
    // The four machines with psABI tables: every kind that patches a field has a width.
    const bool tabled =
        f.architecture == ARCHITECTURES::X86_64 || f.architecture == ARCHITECTURES::X86 ||
        f.architecture == ARCHITECTURES::ARM64 || f.architecture == ARCHITECTURES::ARM;
    // NONE changes nothing and COPY copies a symbol's data instead of patching a field, so neither
    // is required to have a width.
    const bool patches = row.type_name.find("_NONE") == std::string::npos &&
                         row.type_name.find("_COPY") == std::string::npos;
    if (tabled && patches) {
      EXPECT_GT(relocation.size(), 0u);
    }
    // A type missing from the map is no failure; it just gets no exact width check.
    const auto bits = kFieldBits.find(row.type_name);
    if (bits != kFieldBits.end()) {
      ++named;
      EXPECT_EQ(relocation.size(), bits->second);
    }
  }
  // Without this, a file whose types are all absent from kFieldBits would pass with no exact size
  // ever compared.
  EXPECT_GT(named + relr, 0u) << "no relocation of a known kind to check sizes on";
  // Catches a linker that accepts the packing flag but writes ordinary relocations, which would
  // otherwise pass without testing RELR.
  if (std::string(f.name).find("relr") != std::string::npos) {
    EXPECT_GT(relr, 0u);
  }

  // Image base and offset translations, from the PT_LOAD rows.
  const auto loads = quor_test::readelf_loads(path);
  ASSERT_TRUE(loads);
  uint64_t base = 0;
  for (size_t i = 0; i < loads->size(); ++i) {
    // The first row seeds the minimum. With loads at 0x400000 and 0x401000 the base is 0x400000;
    // starting from the initial 0 would always give 0. A file without loads keeps 0 as its
    // expected base.
    base = i == 0 ? (*loads)[i].vaddr : std::min(base, (*loads)[i].vaddr);
  }
  EXPECT_EQ(binary->imagebase(), base);
  const uint64_t file_size = std::filesystem::file_size(path);
  for (const auto& load : *loads) {
    // A load without file bytes has no last byte: offset + filesz - 1 would fall before its start.
    if (load.filesz == 0) continue;
    for (uint64_t offset :
         {load.offset, load.offset + load.filesz / 2, load.offset + load.filesz - 1}) {
      // The first LOAD holding the offset decides, as it does for the loader.
      const auto holder = std::find_if(loads->begin(), loads->end(), [&](const auto& l) {
        // The first comparison keeps the subtraction from wrapping below zero. The search cannot
        // fail, since the load being tested holds each of the three offsets itself.
        return offset >= l.offset && offset - l.offset < l.filesz;
      });
      // For a load at offset 0x1000, address 0x401000 and file size 0x200, the offsets tried are
      // 0x1000, 0x1100 and 0x11ff, and the middle one gives 0x401100.
      const uint64_t address = holder->vaddr + (offset - holder->offset);
      const auto translated = binary->offset_to_virtual_address(offset);
      ASSERT_TRUE(translated.has_value()) << "offset 0x" << std::hex << offset;
      EXPECT_EQ(*translated, address);
      // The second argument moves the image to another base. This one is 2^32, so the result also
      // has to keep more than 32 bits for a 32-bit file. With image base 0x400000, address
      // 0x401100 becomes 0x100001100.
      const auto slid = binary->offset_to_virtual_address(offset, 0x100000000);
      ASSERT_TRUE(slid.has_value());
      EXPECT_EQ(*slid, address - base + 0x100000000);
    }
  }
  // 16 MiB past the end of the file there is no byte to map, so there must be no address.
  EXPECT_FALSE(binary->offset_to_virtual_address(file_size + 0x1000000).has_value());
  // Object files have no LOAD rows, so not even offset 0 translates.
  if (loads->empty()) {
    EXPECT_FALSE(binary->offset_to_virtual_address(0).has_value());
  }
}

// Every prefix of a real file is a plausible truncated download: it parses to null
// (shorter than its header) or to a consistent object.
TEST_P(RealFiles, TruncatedCopiesStayConsistent) {
  const std::string path = obtain();
  if (path.empty()) {
    GTEST_SKIP() << GetParam().name << " cannot be made or found on this machine";
  }
  const std::vector<uint8_t> bytes = quor_test::read_bytes(path);
  ASSERT_FALSE(bytes.empty());
  std::vector<size_t> lengths;
  // Every length from 0 to 159 is tried, which covers each cut inside the header, both header
  // sizes (52 and 64) and the bytes just after it.
  for (size_t n = 0; n < std::min<size_t>(bytes.size(), 160); ++n) lengths.push_back(n);
  // Then 47 cuts spread evenly over the file: 48000 bytes give 1000, 2000 and so on up to 47000.
  // The whole file is not among them.
  for (size_t i = 1; i < 48; ++i) lengths.push_back(bytes.size() * i / 48);
  for (size_t n : lengths) {
    SCOPED_TRACE(testing::Message() << "first " << n << " bytes");
    // A copy of exactly n bytes, so that a read past the cut leaves the buffer instead of quietly
    // finding the rest of the file.
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
    auto binary = QUOR::ELF::Parser::parse(prefix);
    // Byte 4 is the ELF class, where 2 means 64-bit. It is taken from the whole file because a
    // short prefix may not reach it.
    const size_t header = bytes[4] == 2 ? 64 : 52;
    // Checked in both directions: for a 64-bit file 63 bytes must give null and 64 bytes must give
    // an object, even though its tables are cut off.
    EXPECT_EQ(binary == nullptr, n < header);
    if (binary) quor_test::expect_consistent(*binary, n);
  }
}

// Each row becomes an instance such as ELF/RealFiles.AgreeWithReadelf/x86_64_pie, which lets a
// filter pick one file.
INSTANTIATE_TEST_SUITE_P(ELF, RealFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
