// Files made by clang, ld64.lld and llvm-lipo on this machine, read by the parser and
// by llvm-objdump / llvm-readobj, field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <sstream>

#include "MachO/toolchain.hpp"
#include "QUOR/MachO.hpp"
#include "QUOR/Parser.hpp"
#include "common/case_name.hpp"
#include "common/readobj.hpp"
#include "common/toolchain.hpp"

using namespace QUOR::MachO;
using namespace quor_test::support;

namespace {

// Base 0 lets the prefix choose the radix, so the hexadecimal and decimal values the tools print
// go through the same call: "0x10" gives 16 and "10" gives 10. Text that does not start with a
// number makes std::stoull throw, so a field absent from the tool's output ends the test instead
// of passing as zero.
uint64_t number(const std::string& text) { return std::stoull(text, nullptr, 0); }

// The file is described by a callable, not by a path, so that no compiler or linker runs while the
// static table below is being built. SetUp calls it when the test starts.
struct RealCase {
  const char* name;
  std::function<std::string()> make;
};
// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be
// described by the raw bytes of the struct.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

// Objects cover 32-bit and 64-bit headers, while linked images exist only for the two
// architectures that linked_for is asked for here. Ten rows and three TEST_P bodies make thirty
// tests.
const RealCase kThinFiles[] = {
    {"x86_64_object", [] { return quor_test::object_for("x86_64-apple-macos11"); }},
    {"arm64_object", [] { return quor_test::object_for("arm64-apple-macos11"); }},
    {"arm64e_object", [] { return quor_test::object_for("arm64e-apple-macos11"); }},
    {"i386_object", [] { return quor_test::object_for("i386-apple-macos10.13"); }},
    {"arm64_32_object", [] { return quor_test::object_for("arm64_32-apple-watchos5"); }},
    {"armv7_object", [] { return quor_test::object_for("armv7-apple-ios9"); }},
    {"x86_64_executable", [] { return quor_test::linked_for("x86_64", false); }},
    {"arm64_executable", [] { return quor_test::linked_for("arm64", false); }},
    {"x86_64_dylib", [] { return quor_test::linked_for("x86_64", true); }},
    {"arm64_dylib", [] { return quor_test::linked_for("arm64", true); }},
};

// Makes and parses the file of one row before each test body. A skip or a failed ASSERT in SetUp
// keeps GoogleTest from running the body, which is why the bodies use binary_ without checking it.
class ThinFile : public ::testing::TestWithParam<RealCase> {
 protected:
  void SetUp() override {
    path_ = GetParam().make();
    // An empty path means that a tool is absent or failed, which is a property of the machine and
    // not a parser error, so the case is skipped.
    if (path_.empty()) GTEST_SKIP() << "the toolchain cannot make " << GetParam().name;
    fat_ = Parser::parse(path_);
    ASSERT_TRUE(fat_);
    // A thin file also comes back as a FatBinary, with itself as the one slice.
    ASSERT_EQ(fat_->size(), 1u);
    binary_ = fat_->at(0);
  }

  std::string path_;
  // Held for the whole test because binary_ is obtained from it.
  std::unique_ptr<FatBinary> fat_;
  Binary* binary_ = nullptr;
};

// The values line of `llvm-objdump --macho --private-header --non-verbose`:
// magic cputype cpusubtype caps filetype ncmds sizeofcmds flags.
TEST_P(ThinFile, HeaderMatchesObjdump) {
  if (!have(tool::llvm_objdump)) GTEST_SKIP() << "no llvm-objdump";
  auto out =
      run(quote(tool::llvm_objdump) + " --macho --private-header --non-verbose " + quote(path_));
  ASSERT_EQ(out.status, 0);
  std::istringstream lines(out.text);
  std::string line;
  // Each getline overwrites `line`, so after three turns it holds the third line of the output,
  // the one with the values.
  for (int i = 0; i < 3; ++i) std::getline(lines, line);
  std::istringstream values(line);
  std::string magic, cputype, subtype, caps, filetype, ncmds, sizeofcmds, flags;
  values >> magic >> cputype >> subtype >> caps >> filetype >> ncmds >> sizeofcmds >> flags;
  // Extraction stops at the first missing word and leaves the later strings empty. Checking the
  // last one therefore proves that all eight were read, before number() gets any of them.
  ASSERT_FALSE(flags.empty()) << out.text;

  const Header& h = binary_->header();
  EXPECT_EQ(static_cast<uint32_t>(h.magic()), number(magic));
  EXPECT_EQ(static_cast<uint32_t>(h.cpu_type()), number(cputype));
  // The tool prints the capability byte apart from the subtype, while the header keeps both in one
  // 32-bit word. The shift binds tighter than the OR: subtype 2 with capabilities 0x80 gives
  // 0x80000002.
  EXPECT_EQ(h.cpu_subtype(), number(subtype) | number(caps) << 24);
  EXPECT_EQ(static_cast<uint32_t>(h.file_type()), number(filetype));
  EXPECT_EQ(h.nb_cmds(), number(ncmds));
  EXPECT_EQ(h.sizeof_cmds(), number(sizeofcmds));
  EXPECT_EQ(h.flags(), number(flags));
  EXPECT_EQ(binary_->endianness(), QUOR::ENDIANNESS::LITTLE);
  EXPECT_EQ(binary_->format(), QUOR::FORMATS::MACHO);
  EXPECT_STRNE(to_string(h.cpu_type()), "UNKNOWN");
  EXPECT_STRNE(to_string(h.file_type()), "UNKNOWN");
  // A load command that the parser dropped, even one it does not know, would make this count fall
  // short of the header's.
  EXPECT_EQ(binary_->commands().size(), h.nb_cmds());
}

TEST_P(ThinFile, SegmentsAndSectionsMatchReadobj) {
  if (!have(tool::llvm_readobj)) GTEST_SKIP() << "no llvm-readobj";
  auto out = readobj("--macho-segment --sections", path_);
  ASSERT_EQ(out.status, 0);
  auto segments = readobj_blocks(out.text, "Segment");
  // Both lists are walked by one index below, so the sizes must agree first. Pairing by index also
  // checks that the segments keep their file order.
  ASSERT_EQ(binary_->segments().size(), segments.size());
  std::vector<const Section*> sections;
  for (size_t i = 0; i < segments.size(); ++i) {
    const SegmentCommand& mine = *binary_->segments()[i];
    auto& theirs = segments[i];
    SCOPED_TRACE("segment " + theirs["Name"]);
    EXPECT_EQ(mine.name(), theirs["Name"]);
    EXPECT_EQ(mine.virtual_address(), number(theirs["vmaddr"]));
    EXPECT_EQ(mine.virtual_size(), number(theirs["vmsize"]));
    EXPECT_EQ(mine.file_offset(), number(theirs["fileoff"]));
    EXPECT_EQ(mine.file_size(), number(theirs["filesize"]));
    EXPECT_EQ(mine.numberof_sections(), number(theirs["nsects"]));
    ASSERT_EQ(mine.sections().size(), mine.numberof_sections());
    // Sections are gathered across segments because the tool's section blocks are read as one flat
    // list. The pointers are used after this loop, so they rely on sections() giving elements that
    // stay alive in the binary.
    for (const Section& s : mine.sections()) sections.push_back(&s);
  }
  auto their_sections = readobj_blocks(out.text, "Section");
  ASSERT_EQ(sections.size(), their_sections.size());
  for (size_t i = 0; i < sections.size(); ++i) {
    auto& theirs = their_sections[i];
    SCOPED_TRACE("section " + theirs["Name"]);
    EXPECT_EQ(sections[i]->name, theirs["Name"]);
    EXPECT_EQ(sections[i]->segment_name, theirs["Segment"]);
    EXPECT_EQ(sections[i]->address, number(theirs["Address"]));
    EXPECT_EQ(sections[i]->size, number(theirs["Size"]));
    EXPECT_EQ(sections[i]->offset, number(theirs["Offset"]));
    EXPECT_EQ(sections[i]->numberof_relocations, number(theirs["RelocationCount"]));
  }
}

// The sections that llvm-readobj places in the file give offset/address pairs
// that the segments must translate.
TEST_P(ThinFile, TranslatesSectionOffsetsAsReadobjPlacesThem) {
  if (!have(tool::llvm_readobj)) GTEST_SKIP() << "no llvm-readobj";
  auto out = readobj("--macho-segment --sections", path_);
  auto segments = readobj_blocks(out.text, "Segment");
  uint64_t text = 0;
  for (auto& s : segments) {
    if (s["Name"] == "__TEXT") text = number(s["vmaddr"]);
  }
  EXPECT_EQ(binary_->imagebase(), text);  // linked images have __TEXT; objects map at 0

  // Wider than 32 bits, so a translation that cut the slide to 32 bits would give a different
  // address.
  const uint64_t slide = 0x7F0000000000;
  size_t checked = 0;
  for (auto& s : readobj_blocks(out.text, "Section")) {
    uint64_t offset = number(s["Offset"]), address = number(s["Address"]);
    if (offset == 0 || number(s["Size"]) == 0) continue;  // zero-fill: not in the file
    SCOPED_TRACE("section " + s["Name"]);
    auto va = binary_->offset_to_virtual_address(offset);
    ASSERT_TRUE(va);
    EXPECT_EQ(*va, address);
    auto slid = binary_->offset_to_virtual_address(offset, slide);
    ASSERT_TRUE(slid);
    // The slide takes the place of the image base and is not added on top of it. With base
    // 0x100000000, a section at 0x100000460 is expected at 0x7F0000000460.
    EXPECT_EQ(*slid, address - binary_->imagebase() + slide);
    ++checked;
  }
  // Without this, a file whose sections were all skipped would pass with nothing compared.
  EXPECT_GT(checked, 0u);
  // The slice size is the first offset after the last byte, so no segment may claim it.
  auto past = binary_->offset_to_virtual_address(binary_->slice_size());
  EXPECT_FALSE(past);
}

INSTANTIATE_TEST_SUITE_P(Toolchain, ThinFile, ::testing::ValuesIn(kThinFiles),
                         quor_test::support::CaseName());

// The fat header as `llvm-objdump --macho --universal-headers --non-verbose` prints it.
struct FatArch {
  // The subtype has the same layout as Header::cpu_subtype(), capabilities in the top byte. It
  // must start at zero because the reader below ORs its two parts in.
  uint64_t cputype = 0, subtype = 0, offset = 0, size = 0;
};
// Reads the output line by line: an "architecture" line opens a new record and the key/value lines
// after it fill that record. The exit status is not looked at; callers check the number of records
// instead.
std::vector<FatArch> objdump_fat_archs(const std::string& path) {
  auto out =
      run(quote(tool::llvm_objdump) + " --macho --universal-headers --non-verbose " + quote(path));
  std::vector<FatArch> archs;
  std::istringstream lines(out.text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key, value;
    words >> key >> value;
    if (key == "architecture") archs.emplace_back();
    // Lines before the first architecture have no record to fill, and back() on an empty vector is
    // undefined. A key without a value would make number() throw.
    if (archs.empty() || value.empty()) continue;
    if (key == "cputype") archs.back().cputype = number(value);
    if (key == "cpusubtype") archs.back().subtype |= number(value);
    if (key == "capabilities") archs.back().subtype |= number(value) << 24;
    if (key == "offset") archs.back().offset = number(value);
    if (key == "size") archs.back().size = number(value);
  }
  return archs;
}

TEST(FatFile, SlicesComeInTheFatHeaderOrderAndMatchTheirThinFiles) {
  // The three CPU types must differ, because each slice is later matched to its thin file by CPU
  // type alone.
  const std::vector<std::string> thin = {quor_test::linked_for("arm64", false),
                                         quor_test::linked_for("x86_64", false),
                                         quor_test::object_for("arm64_32-apple-watchos5")};
  std::string fat32 = quor_test::fat_of("three.fat", thin);
  // fat_of returns an empty path when any of its inputs is empty, so this one test also covers a
  // missing compiler or linker.
  if (fat32.empty() || !have(tool::llvm_objdump)) GTEST_SKIP() << "cannot make a fat file";
  auto archs = objdump_fat_archs(fat32);
  ASSERT_EQ(archs.size(), 3u);
  std::string fat64 = quor_test::fat64_of("three.fat64", fat32);
  // This is a failure and not a skip: once the 32-bit file exists, the rewrite needs no further
  // tool.
  ASSERT_FALSE(fat64.empty());
  ASSERT_EQ(objdump_fat_archs(fat64).size(), 3u);  // the oracle reads it too

  // One set of expected values serves both files, since the 64-bit rewrite leaves each slice at
  // its old offset.
  for (const std::string& path : {fat32, fat64}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(is_fat(path));
    auto fat = Parser::parse(path, ParserConfig::deep());
    ASSERT_TRUE(fat);
    ASSERT_EQ(fat->size(), archs.size());
    size_t index = 0;
    for (Binary& slice : fat->binaries()) {
      const FatArch& arch = archs[index++];
      EXPECT_EQ(static_cast<uint64_t>(slice.header().cpu_type()), arch.cputype);
      EXPECT_EQ(slice.header().cpu_subtype(), arch.subtype);
      EXPECT_EQ(slice.fat_offset(), arch.offset);
      EXPECT_EQ(slice.slice_size(), arch.size);

      // The same image as the thin file it came from.
      auto alone = std::find_if(thin.begin(), thin.end(), [&](const std::string& t) {
        // Matching through the parser avoids relying on the order of `thin`, which is not what is
        // being tested for here.
        auto f = Parser::parse(t);
        return f && f->at(0)->header().cpu_type() == slice.header().cpu_type();
      });
      ASSERT_NE(alone, thin.end());
      auto reference = Parser::parse(*alone);
      const Binary& ref = *reference->at(0);
      EXPECT_EQ(slice.header().nb_cmds(), ref.header().nb_cmds());
      EXPECT_EQ(slice.header().flags(), ref.header().flags());
      EXPECT_EQ(slice.imagebase(), ref.imagebase());
      ASSERT_EQ(slice.segments().size(), ref.segments().size());
      for (size_t s = 0; s < ref.segments().size(); ++s) {
        EXPECT_EQ(slice.segments()[s]->name(), ref.segments()[s]->name());
        // Equal offsets in the slice and in the thin file show that segment offsets count from the
        // start of the slice, not from the start of the fat file.
        EXPECT_EQ(slice.segments()[s]->file_offset(), ref.segments()[s]->file_offset());
      }
    }

    // The format-independent parser takes the first slice.
    auto first = QUOR::Parser::parse(path);
    ASSERT_TRUE(first);
    // Must be an ASSERT: the static_cast to the Mach-O Binary below is valid only for this format.
    ASSERT_EQ(first->format(), QUOR::FORMATS::MACHO);
    EXPECT_EQ(static_cast<uint64_t>(static_cast<Binary&>(*first).header().cpu_type()),
              archs[0].cputype);
  }
}

TEST(FatFile, QuickConfigurationSkipsSectionsOnly) {
  std::string path = quor_test::linked_for("x86_64", false);
  if (path.empty()) GTEST_SKIP() << "no linker";
  auto deep = Parser::parse(path, ParserConfig::deep());
  auto quick = Parser::parse(path, ParserConfig::quick());
  ASSERT_TRUE(deep && quick);
  const Binary& d = *deep->at(0);
  const Binary& q = *quick->at(0);
  ASSERT_EQ(q.segments().size(), d.segments().size());
  for (size_t i = 0; i < d.segments().size(); ++i) {
    // The count comes from the segment command, so it survives the quick configuration even though
    // the list of sections stays empty.
    EXPECT_EQ(q.segments()[i]->numberof_sections(), d.segments()[i]->numberof_sections());
    EXPECT_TRUE(q.segments()[i]->sections().empty());
  }
  EXPECT_EQ(q.imagebase(), d.imagebase());
}

}  // namespace
