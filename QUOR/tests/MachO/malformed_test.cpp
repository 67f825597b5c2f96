// Broken, truncated and hostile files: the parser gives an empty pointer or an
// object whose parts all lie inside the bytes it was given; never an out-of-bounds
// read (run under AddressSanitizer) nor a hang.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "MachO/crafted.hpp"
#include "MachO/toolchain.hpp"
#include "QUOR/MachO.hpp"
#include "common/case_name.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

using namespace QUOR::MachO;
using quor_test::put32;
using quor_test::put64;
using quor_test::ThinImage;

namespace {

// Every part of what the parser returned lies inside the `size` bytes it read.
void expect_consistent(FatBinary& fat, uint64_t size) {
  for (Binary& b : fat.binaries()) {
    // This must hold before the next line, whose subtraction would otherwise wrap and accept any
    // slice size. The asserts leave this function only; the caller goes on.
    ASSERT_LE(b.fat_offset(), size);
    ASSERT_LE(b.slice_size(), size - b.fat_offset());
    // A binary is returned only with all the commands its header counts, never with a part of
    // them.
    EXPECT_EQ(b.commands().size(), b.header().nb_cmds());
    // The cast makes the sum 64-bit, so a sizeofcmds close to 2^32 cannot wrap to a small number.
    EXPECT_LE(b.header().size() + uint64_t{b.header().sizeof_cmds()}, b.slice_size());
    for (const SegmentCommand* s : b.segments()) {
      // Segment offsets count from the start of the slice, not of the fat file, so they are held
      // against the slice size.
      EXPECT_LE(s->file_offset(), b.slice_size());
      EXPECT_LE(s->file_size(), b.slice_size() - s->file_offset());
      EXPECT_EQ(s->sections().size(), s->numberof_sections());
    }
    (void)b.imagebase();
    (void)b.offset_to_virtual_address(b.slice_size() / 2, 0x1000);
  }
}

// Parses the file cut off at many lengths. Each result may be null, but one that is not null must
// hold at least one binary and pass expect_consistent for the shortened size.
void parse_every_prefix(const std::vector<uint8_t>& whole) {
  size_t parsed = 0;
  // Every length is tried up to 4096, where headers and commands of small files lie; after that
  // each 61st, to keep large files quick.
  for (size_t length = 0; length <= whole.size(); length += length < 4096 ? 1 : 61) {
    // A copy of its own for each length, so that AddressSanitizer sees a read past the cut; a view
    // into the whole file would hide it.
    std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    auto fat = Parser::parse(prefix);
    if (!fat) continue;
    ++parsed;
    ASSERT_FALSE(fat->empty());
    expect_consistent(*fat, length);
  }
  // Steps of 61 can jump over the full length: for 5000 bytes the last prefix is 4950. The whole
  // file is therefore parsed on its own, and here null is a failure.
  auto full = Parser::parse(whole);
  ASSERT_TRUE(full);
  expect_consistent(*full, whole.size());
  (void)parsed;
}

TEST(Truncated, EveryPrefixOfRealFilesIsEmptyOrConsistent) {
  const std::vector<std::string> files = {
      quor_test::linked_for("x86_64", false), quor_test::object_for("arm64_32-apple-watchos5"),
      quor_test::fat_of("objects.fat", {quor_test::object_for("x86_64-apple-macos11"),
                                        quor_test::object_for("arm64-apple-macos11")})};
  for (const auto& path : files) {
    // One file that cannot be made skips the test from there on, including the files after it.
    if (path.empty()) GTEST_SKIP() << "the toolchain cannot make the files";
    SCOPED_TRACE(path);
    parse_every_prefix(quor_test::support::read_bytes(path));
  }
}

TEST(Truncated, EveryPrefixOfCraftedBigEndianFilesIsEmptyOrConsistent) {
  ThinImage image(true, true, 0x01000012);
  // The file is 0x300 = 768 bytes long, below the 4096 limit, so every single length is tried.
  image.segment({"__TEXT", 0x1000, 0x1000, 0, 0x300, 3}).command(0x2, 24);
  parse_every_prefix(image.bytes());
}

// A base image whose first command is a segment and second an opaque 24-byte one.
ThinImage base_image() {
  ThinImage image(true, false);
  // The cases below count on this layout: header at 0 to 32, segment command at 32 to 184 (72 + 80
  // bytes), second command at 184 to 208, zeros up to 0x200. Its sizeofcmds is therefore 176.
  image.segment({"__TEXT", 0x1000, 0x1000, 0, 0x200, 1}).command(0x2, 24);
  return image;
}

struct ThinCase {
  const char* name;
  // Changes the finished bytes in place. The image is passed along undamaged, so command_offset
  // still tells where each command starts.
  std::function<void(std::vector<uint8_t>&, const ThinImage&)> damage;
  bool parses;
};
void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.name; }

// Numbers are written little-endian and at 64-bit offsets, to match base_image. In a segment
// command 40 is the file offset, 48 the file size and 64 the section count. A sizeofcmds of 80
// ends inside the 152-byte segment command, and 2 sections would need 232 bytes. In
// segment_offset_wraps the offset plus 0x200 wraps to 0x1F7, which looks as if it were inside the
// file. A command count of 0 still parses, although sizeofcmds stays at 176.
const ThinCase kThinCases[] = {
    {"intact", [](auto&, const auto&) {}, true},
    {"bad_magic", [](auto& b, const auto&) { put32(b, 0, 0xFEEDFACD, false); }, false},
    {"header_cut", [](auto& b, const auto&) { b.resize(31); }, false},
    {"no_commands_counted", [](auto& b, const auto&) { put32(b, ThinImage::kNcmds, 0, false); },
     true},
    {"huge_ncmds", [](auto& b, const auto&) { put32(b, ThinImage::kNcmds, 0xFFFFFFFF, false); },
     false},
    {"huge_sizeofcmds",
     [](auto& b, const auto&) { put32(b, ThinImage::kSizeofcmds, 0xFFFFFFF8, false); }, false},
    {"commands_past_the_end",
     [](auto& b, const auto&) { put32(b, ThinImage::kSizeofcmds, 0x300, false); }, false},
    {"command_past_sizeofcmds",
     [](auto& b, const auto&) { put32(b, ThinImage::kSizeofcmds, 80, false); }, false},
    {"cmdsize_zero", [](auto& b, const auto& i) { put32(b, i.command_offset(1) + 4, 0, false); },
     false},
    {"cmdsize_not_multiple_of_4",
     [](auto& b, const auto& i) { put32(b, i.command_offset(1) + 4, 22, false); }, false},
    {"cmdsize_huge",
     [](auto& b, const auto& i) { put32(b, i.command_offset(1) + 4, 0xFFFFFFFC, false); }, false},
    {"segment_cmdsize_below_its_fields",
     [](auto& b, const auto& i) { put32(b, i.command_offset(0) + 4, 16, false); }, false},
    {"segment_past_the_end",
     [](auto& b, const auto& i) { put64(b, i.command_offset(0) + 48, 0x300, false); }, false},
    {"segment_offset_wraps",
     [](auto& b, const auto& i) { put64(b, i.command_offset(0) + 40, ~uint64_t{0} - 8, false); },
     false},
    {"huge_nsects",
     [](auto& b, const auto& i) { put32(b, i.command_offset(0) + 64, 0xFFFFFFFF, false); }, false},
    {"nsects_one_too_many",
     [](auto& b, const auto& i) { put32(b, i.command_offset(0) + 64, 2, false); }, false},
};

class DamagedThin : public ::testing::TestWithParam<ThinCase> {};

TEST_P(DamagedThin, IsRefusedOrConsistent) {
  ThinImage image = base_image();
  auto bytes = image.bytes();
  GetParam().damage(bytes, image);
  auto fat = Parser::parse(bytes);
  // Both directions matter: damage must be refused, and the two harmless cases must not be.
  ASSERT_EQ(fat != nullptr, GetParam().parses);
  if (fat) expect_consistent(*fat, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Crafted, DamagedThin, ::testing::ValuesIn(kThinCases),
                         quor_test::support::CaseName());

// Slice images: x86_64 and arm64, 0x100 bytes each.
std::vector<uint8_t> slice_image(uint32_t cputype) {
  ThinImage image(true, false, cputype);
  // Header and command take 32 + 72 = 104 bytes; the segment's file size pads the image to 0x100.
  image.segment({"__TEXT", 0x1000, 0x1000, 0, 0x100});
  return image.bytes();
}

constexpr uint32_t kX86_64 = 0x01000007;
constexpr uint32_t kArm64 = 0x0100000C;
// The largest 64-bit value, for sums that wrap: kTop - 0x80 + 0x100 comes out as 0x7F.
constexpr uint64_t kTop = ~uint64_t{0};

// The fat_arch entries of an x86_64 and an arm64 slice, at `offset`, `size` bytes long.
quor_test::FatEntry x64(uint64_t offset, uint64_t size) { return {kX86_64, 3, offset, size}; }
quor_test::FatEntry arm64(uint64_t offset, uint64_t size) { return {kArm64, 0, offset, size}; }

struct FatCase {
  const char* name;
  bool is64;
  std::vector<quor_test::FatEntry> entries;
  // An empty list means that the parser must return null, not a list without binaries.
  std::vector<uint32_t> parsed;  // CPU types of the binaries parsed, in order; none: empty
  // The exact length of the file parsed; the test also cuts down to it.
  size_t file_size = 0x2100;
  bool filled = true;  // whether the slices hold their images
};
void PrintTo(const FatCase& c, std::ostream* os) { *os << c.name; }

// Of two slices that share bytes the first is kept. In overlapping_slices the second image is
// copied over the first from 0x80 on, but the first one's commands end at 104 (0x68), so it still
// parses. A refused slice blocks nobody: the one at offset 0 covers the arm64 slice, which is kept
// all the same. In table_cut_off one entry needs 8 + 20 = 28 bytes and the file has 20.
const FatCase kFatCases[] = {
    {"intact", false, {x64(0x1000, 0x100), arm64(0x2000, 0x100)}, {kX86_64, kArm64}},
    {"intact_64", true, {x64(0x1000, 0x100), arm64(0x2000, 0x100)}, {kX86_64, kArm64}},
    {"same_slice_twice", false, {x64(0x1000, 0x100), x64(0x1000, 0x100)}, {kX86_64}},
    {"overlapping_slices", false, {x64(0x1000, 0x100), arm64(0x1080, 0x100)}, {kX86_64}},
    {"slice_over_fat_header", false, {x64(0, 0x2100), arm64(0x2000, 0x100)}, {kArm64}},
    {"slice_past_the_end", false, {x64(0x1000, 0x100), arm64(0x2000, 0x200)}, {kX86_64}},
    {"slice_outside_the_file", false, {x64(0x9000, 0x100), arm64(0x2000, 0x100)}, {kArm64}},
    {"slice_offset_wraps", true, {x64(kTop - 0x80, 0x100), arm64(0x2000, 0x100)}, {kArm64}},
    {"slice_size_huge", true, {x64(0x1000, kTop), arm64(0x2000, 0x100)}, {kArm64}},
    {"empty_slice", false, {x64(0x1000, 0), arm64(0x2000, 0x100)}, {kArm64}},
    {"table_cut_off", false, {x64(0x1000, 0x100)}, {}, 20},
    {"no_slice_parses", false, {x64(0x1000, 0x100), arm64(0x2000, 0x100)}, {}, 0x2100, false},
};

class DamagedFat : public ::testing::TestWithParam<FatCase> {};

TEST_P(DamagedFat, LeavesOutTheBadSlices) {
  const FatCase& c = GetParam();
  std::vector<std::vector<uint8_t>> contents;
  for (const auto& e : c.entries) {
    // Without contents fat_file leaves the slices as zeros, so the table is valid and no slice is
    // an image.
    if (c.filled) contents.push_back(slice_image(e.cputype));
  }
  auto bytes = quor_test::fat_file(c.is64, c.entries, contents, c.file_size);
  // fat_file never makes the file shorter than its table, so the cut for table_cut_off has to
  // happen here.
  bytes.resize(c.file_size);
  auto fat = Parser::parse(bytes);
  if (c.parsed.empty()) {
    EXPECT_FALSE(fat);
    return;
  }
  ASSERT_TRUE(fat);
  expect_consistent(*fat, bytes.size());
  std::vector<uint32_t> cpus;
  // Collected in list order, so the comparison also checks that slices keep the order of the
  // table.
  for (Binary& b : fat->binaries()) cpus.push_back(static_cast<uint32_t>(b.header().cpu_type()));
  EXPECT_EQ(cpus, c.parsed);
}

INSTANTIATE_TEST_SUITE_P(Crafted, DamagedFat, ::testing::ValuesIn(kFatCases),
                         quor_test::support::CaseName());

TEST(DamagedFat, HugeArchitectureCountsAreNotFatFiles) {
  // A table of 45 entries would end at 8 + 45 * 20 = 908, well inside the 0x1100 bytes, so the
  // count itself must be what is refused. 45 is also the lowest major version of a Java class
  // file, which stands in the same place.
  for (uint32_t count : {uint32_t{45}, uint32_t{0x10000}, uint32_t{0xFFFFFFFF}}) {
    auto bytes =
        quor_test::fat_file(false, {{kX86_64, 3, 0x1000, 0x100}}, {slice_image(kX86_64)}, 0x1100);
    put32(bytes, 4, count, true);
    EXPECT_FALSE(is_fat(bytes));
    EXPECT_FALSE(Parser::parse(bytes));
  }
  // 44 claimed, one present: the other entries read as zeros and are left out.
  auto bytes =
      quor_test::fat_file(false, {{kX86_64, 3, 0x1000, 0x100}}, {slice_image(kX86_64)}, 0x1100);
  // The 44 entries end at 888, before the slice at 0x1000, so the added 43 read padding and not
  // image bytes.
  put32(bytes, 4, 44, true);
  auto fat = Parser::parse(bytes);
  ASSERT_TRUE(fat);
  EXPECT_EQ(fat->size(), 1u);
  expect_consistent(*fat, bytes.size());
}

TEST(DamagedFat, TheLogSaysWhereInTheFileASliceIsBroken) {
  // Must exist before the parse, since it is the parse that writes the messages.
  quor_test::support::LogCapture log("macho-test");
  auto broken = slice_image(kArm64);
  // The 64-bit header is 32 bytes long and cmdsize is the second field of a command. The image is
  // little-endian although the fat header around it is not.
  put32(broken, 32 + 4, 0, false);  // cmdsize of the first command
  auto bytes = quor_test::fat_file(false, {{kX86_64, 3, 0x1000, 0x100}, {kArm64, 0, 0x2000, 0x100}},
                                   {slice_image(kX86_64), broken}, 0x2100);
  auto fat = Parser::parse(bytes);
  ASSERT_TRUE(fat);
  EXPECT_EQ(fat->size(), 1u);
  // The offset counts from the start of the fat file and names the command, not its cmdsize field:
  // slice at 0x2000 plus header 0x20.
  EXPECT_NE(log.text().find("bad cmdsize 0 (file offset 0x2020)"), std::string::npos) << log.text();
  // Slices are numbered from 0 in table order.
  EXPECT_NE(log.text().find("fat slice 1 does not parse"), std::string::npos) << log.text();
}

TEST(DamagedFat, ANestedFatSliceIsLeftOut) {
  // This file would parse on its own: its x86_64 image is intact. It is refused only for being a
  // slice of another fat file.
  auto inner =
      quor_test::fat_file(false, {{kX86_64, 3, 0x1000, 0x100}}, {slice_image(kX86_64)}, 0x1100);
  auto outer =
      quor_test::fat_file(false, {{kX86_64, 3, 0x1000, 0x1100}, {kArm64, 0, 0x3000, 0x100}},
                          {inner, slice_image(kArm64)}, 0x3100);
  auto fat = Parser::parse(outer);
  ASSERT_TRUE(fat);
  ASSERT_EQ(fat->size(), 1u);
  EXPECT_EQ(fat->at(0)->header().cpu_type(), Header::CPU_TYPE::ARM64);
}

}  // namespace
