// Peak memory of a Mach-O parse on a fat file of as many slices as a fat header may
// list, each with a long table of the smallest load commands. A parse holds the
// headers and load commands it reads and its records (24 bytes a command, with its
// place in the file-order list), plus 1 MiB; the first-slice parse reads one slice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "MachO/crafted.hpp"
#include "QUOR/MachO.hpp"
#include "common/toolchain.hpp"
#include "memory/bound.hpp"
#include "memory/counting_allocator.hpp"

namespace {

using quor_test::memory::kSlack;

constexpr uint32_t kSlices = QUOR::MachO::MAX_FAT_ARCHITECTURES - 1;
constexpr uint32_t kCommands = 8192;
constexpr uint64_t kRecord = 24;

std::string many_slices() {
  quor_test::ThinImage thin(true, false);
  for (uint32_t i = 0; i < kCommands; ++i) thin.command(0x26, 8);  // LC_FUNCTION_STARTS-sized
  const std::vector<uint8_t> slice = thin.bytes();
  std::vector<quor_test::FatEntry> entries;
  std::vector<std::vector<uint8_t>> contents;
  const uint64_t stride = (slice.size() + 0xfff) & ~uint64_t{0xfff};
  for (uint32_t i = 0; i < kSlices; ++i) {
    entries.push_back({quor_test::ThinImage::kX86_64, 3, stride * (i + 1), slice.size()});
    contents.push_back(slice);
  }
  return quor_test::support::write_file(
      "many_slices.fat", quor_test::fat_file(false, entries, contents, stride * (kSlices + 1)));
}

TEST(MachOMemory, AFatFileCostsItsLoadCommandsPlusTheirRecords) {
  const auto path = many_slices();
  const uint64_t slice_tables = 32 + 8 * uint64_t{kCommands};

  quor_test::memory::PeakScope all_scope;
  auto fat = QUOR::MachO::Parser::parse(path);
  const uint64_t all_peak = all_scope.added_peak();
  ASSERT_NE(fat, nullptr);
  ASSERT_EQ(fat->size(), kSlices);
  EXPECT_EQ(fat->at(kSlices - 1)->commands().size(), kCommands);
  fat.reset();

  quor_test::memory::PeakScope first_scope;
  auto first = QUOR::MachO::Parser::parse_first(path);
  const uint64_t first_peak = first_scope.added_peak();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->commands().size(), kCommands);

  std::printf("fat file of %u slices: %llu bytes of peak memory; first slice: %llu bytes\n",
              kSlices, static_cast<unsigned long long>(all_peak),
              static_cast<unsigned long long>(first_peak));
  EXPECT_LE(all_peak, kSlices * (slice_tables + kRecord * kCommands) + kSlack);
  EXPECT_LE(first_peak, slice_tables + kRecord * kCommands + kSlack);
}

}  // namespace
