// Peak memory of a PE parse on the worst case of its exception table: an ARM64 image
// whose one section is a .pdata full of packed entries. The parse may hold at most
// the bytes of the tables it reads, 32 bytes per entry it keeps, and 1 MiB.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "PE/crafted.hpp"
#include "QUOR/PE.hpp"
#include "common/toolchain.hpp"
#include "memory/bound.hpp"
#include "memory/counting_allocator.hpp"

namespace {

using namespace quor_pe_test;
using quor_test::memory::kSlack;

TEST(PeMemory, AFullPdataCostsItsTablePlus32BytesAnEntry) {
  const uint32_t entries = uint32_t{1} << 19;  // a 4 MiB table
  CraftedImage image;
  image.machine = 0xaa64;
  image.directories[3] = {DATA_RVA, 8 * entries};
  for (uint32_t i = 0; i < entries; ++i) {
    put32(image.data, 8 * i, DATA_RVA + 4 * i);
    put32(image.data, 8 * i + 4, 0x00200001 | (i & 0xff) << 2);  // packed, flag 1
  }
  const auto path = quor_test::support::write_file("full_pdata.dll", build(image));
  const uint64_t table_bytes = 8 * uint64_t{entries};

  quor_test::memory::PeakScope scope;
  auto binary = QUOR::PE::Parser::parse(path);
  const uint64_t peak = scope.added_peak();
  ASSERT_NE(binary, nullptr);
  ASSERT_EQ(binary->exceptions().size(), entries);
  EXPECT_NE(QUOR::PE::exception_cast<QUOR::PE::unwind_aarch64::PackedFunction>(
                &binary->exceptions()[entries - 1]),
            nullptr);
  std::printf("full .pdata of %llu bytes: %u entries, %llu bytes of peak memory\n",
              static_cast<unsigned long long>(table_bytes), entries,
              static_cast<unsigned long long>(peak));
  EXPECT_LE(peak, table_bytes + 32 * uint64_t{entries} + kSlack);
}

}  // namespace
