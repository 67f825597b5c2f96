// Well-formed images that no toolchain here makes: big-endian files and chosen
// segment layouts for the image base and address translation.
#include "MachO/crafted.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "QUOR/MachO.hpp"
#include "common/case_name.hpp"

using namespace QUOR::MachO;
using quor_test::SegmentLayout;
using quor_test::ThinImage;

namespace {

// Gives the only binary of the image, or null when parsing fails or yields another count. The
// binary is taken out of the list because the list dies at the return.
std::unique_ptr<Binary> parse_one(const ThinImage& image) {
  auto fat = Parser::parse(image.bytes());
  return fat && fat->size() == 1 ? fat->take(0) : nullptr;
}

// One combination of word size, byte order and CPU type; the test expects the same file contents
// from each.
struct EndianCase {
  bool is64;
  bool big;
  uint32_t cputype;
};
// GoogleTest finds this by argument lookup and prints the case with it instead of its raw bytes.
void PrintTo(const EndianCase& c, std::ostream* os) {
  *os << (c.is64 ? "64-bit " : "32-bit ") << (c.big ? "big" : "little");
}

class Endian : public ::testing::TestWithParam<EndianCase> {};

TEST_P(Endian, ReadsHeaderSegmentsAndSectionsInEitherByteOrder) {
  const EndianCase& c = GetParam();
  ThinImage image(c.is64, c.big, c.cputype, 6 /* DYLIB */);
  // Two commands follow the header: the segment with its two section headers, then 24 bytes that
  // are zero after cmd and cmdsize. The file is padded to 0x400 bytes, so the segment's file range
  // is really there.
  image.segment({"__TEXT", 0x2000, 0x3000, 0, 0x400, 2}).command(0x2 /* LC_SYMTAB */, 24);
  auto binary = parse_one(image);
  ASSERT_TRUE(binary);
  const Header& h = binary->header();
  EXPECT_EQ(static_cast<uint32_t>(h.cpu_type()), c.cputype);
  // bytes() writes subtype 3 whatever the CPU type is.
  EXPECT_EQ(h.cpu_subtype(), 3u);
  EXPECT_EQ(h.file_type(), Header::FILE_TYPE::DYLIB);
  EXPECT_EQ(h.nb_cmds(), 2u);
  EXPECT_EQ(binary->is_64bit(), c.is64);
  EXPECT_EQ(binary->endianness(), c.big ? QUOR::ENDIANNESS::BIG : QUOR::ENDIANNESS::LITTLE);

  // The asserts on the counts stop the test before an element that is not there is indexed.
  ASSERT_EQ(binary->commands().size(), 2u);
  EXPECT_EQ(binary->commands()[1].command(), 0x2u);
  EXPECT_EQ(binary->commands()[1].size(), 24u);
  ASSERT_EQ(binary->segments().size(), 1u);
  const SegmentCommand& text = *binary->segments()[0];
  EXPECT_EQ(text.name(), "__TEXT");
  EXPECT_EQ(text.virtual_address(), 0x2000u);
  EXPECT_EQ(text.virtual_size(), 0x3000u);
  EXPECT_EQ(text.file_size(), 0x400u);
  ASSERT_EQ(text.sections().size(), 2u);
  EXPECT_EQ(text.sections()[1].name, "__s1");
  EXPECT_EQ(text.sections()[1].segment_name, "__TEXT");
  // Section i is placed at vmaddr + i * 0x10, so the second one is at 0x2000 + 0x10.
  EXPECT_EQ(text.sections()[1].address, 0x2010u);
  EXPECT_EQ(binary->imagebase(), 0x2000u);
}

INSTANTIATE_TEST_SUITE_P(Crafted, Endian,
                         ::testing::Values(EndianCase{false, true, 18},            // POWERPC
                                           EndianCase{true, true, 0x01000012},     // POWERPC64
                                           EndianCase{false, false, 7},            // X86
                                           EndianCase{true, false, 0x0100000C}));  // ARM64

// Segments are added in the order listed; fields left out of a layout are 0, so most segments here
// take no file bytes.
struct ImageBaseCase {
  const char* name;
  std::vector<SegmentLayout> segments;
  uint64_t imagebase;
};
void PrintTo(const ImageBaseCase& c, std::ostream* os) { *os << c.name; }

// __TEXT gives the base even when another segment is lower: 0x4000 wins over __DATA at 0x1000.
// Without __TEXT the lowest address counts, not the first command, so __LINKEDIT at 0x3000 wins
// over the earlier __DATA at 0x5000. __PAGEZERO is passed over, and with nothing else left the
// base is 0.
const ImageBaseCase kImageBases[] = {
    {"text_after_pagezero",
     {{"__PAGEZERO", 0, 0x100000000},
      {"__TEXT", 0x100000000, 0x4000, 0, 0x4000},
      {"__DATA", 0x100004000, 0x1000, 0x4000, 0x1000}},
     0x100000000},
    {"text_not_lowest", {{"__DATA", 0x1000, 0x1000}, {"__TEXT", 0x4000, 0x1000}}, 0x4000},
    {"no_text_lowest_wins",
     {{"__PAGEZERO", 0, 0x1000}, {"__DATA", 0x5000, 0x1000}, {"__LINKEDIT", 0x3000, 0x1000}},
     0x3000},
    {"object_unnamed_segment", {{"", 0, 0x78, 0x228, 0x78}}, 0},
    {"only_pagezero", {{"__PAGEZERO", 0, 0x1000}}, 0},
    {"no_segment", {}, 0},
};

class ImageBase : public ::testing::TestWithParam<ImageBaseCase> {};

TEST_P(ImageBase, IsTextOrTheLowestSegmentButPageZero) {
  ThinImage image(true, false);
  for (const auto& s : GetParam().segments) image.segment(s);
  auto binary = parse_one(image);
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->imagebase(), GetParam().imagebase);
}

INSTANTIATE_TEST_SUITE_P(Crafted, ImageBase, ::testing::ValuesIn(kImageBases),
                         quor_test::support::CaseName());

TEST(Translation, MapsThroughTheSegmentHoldingTheOffset) {
  // The image base here is 0x4000, from __TEXT. __PAGEZERO and __BSS have no file bytes, so no
  // offset may map into them, although __PAGEZERO comes first and also starts at file offset 0.
  ThinImage image(true, false);
  image.segment({"__PAGEZERO", 0, 0x4000})
      .segment({"__TEXT", 0x4000, 0x1000, 0, 0x1000})
      .segment({"__DATA", 0x9000, 0x2000, 0x1000, 0x800})
      .segment({"__BSS", 0xB000, 0x1000, 0x1800, 0});
  auto binary = parse_one(image);
  ASSERT_TRUE(binary);
  // With slide 0 the result is the address in the file: 0x17FF lies 0x7FF into __DATA, giving
  // 0x97FF. Any other slide takes the place of the image base: offset 0x1000 is at 0x9000, which
  // is 0x5000 above the base, so slide 0x10000 gives 0x15000. Offset 0x1800 is the first one past
  // the 0x800 file bytes of __DATA and maps nowhere.
  struct Row {
    uint64_t offset, slide;
    bool mapped;
    uint64_t address;
  } rows[] = {
      {0x10, 0, true, 0x4010},
      {0x1000, 0, true, 0x9000},
      {0x17FF, 0, true, 0x97FF},
      {0x1800, 0, false, 0},
      {~uint64_t{0}, 0, false, 0},
      {0x1000, 0x10000, true, 0x15000},
      {0x10, 0x7F0000000000, true, 0x7F0000000010},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    auto va = binary->offset_to_virtual_address(r.offset, r.slide);
    // Ends the test on a mismatch, so the value below is read only when there is one.
    ASSERT_EQ(va.has_value(), r.mapped);
    if (r.mapped) {
      EXPECT_EQ(*va, r.address);
    }
  }
}

TEST(FatBinaryList, TakeMovesABinaryOut) {
  ThinImage a(true, false, 0x01000007), b(true, false, 0x0100000C);
  a.segment({"__TEXT", 0x1000, 0x1000, 0, 0x100});
  b.segment({"__TEXT", 0x2000, 0x1000, 0, 0x100});
  // Each image is 0x100 bytes long and fills its slice exactly; the second ends at 0x2000 + 0x100,
  // the file size.
  auto bytes =
      quor_test::fat_file(false, {{0x01000007, 3, 0x1000, 0x100}, {0x0100000C, 0, 0x2000, 0x100}},
                          {a.bytes(), b.bytes()}, 0x2100);
  auto fat = Parser::parse(bytes);
  ASSERT_TRUE(fat);
  ASSERT_EQ(fat->size(), 2u);
  EXPECT_EQ(fat->binaries()[1].imagebase(), 0x2000u);
  // Taking an element closes the gap: the arm64 binary moves from index 1 to 0, and index 1 then
  // gives null from both at and take rather than an error.
  auto first = fat->take(0);
  ASSERT_TRUE(first);
  // The binary taken out stays usable beside the list it came from.
  EXPECT_EQ(first->imagebase(), 0x1000u);
  ASSERT_EQ(fat->size(), 1u);
  EXPECT_EQ(fat->at(0)->imagebase(), 0x2000u);
  EXPECT_EQ(fat->at(1), nullptr);
  EXPECT_EQ(fat->take(1), nullptr);
}

}  // namespace
