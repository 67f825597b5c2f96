// Peak memory of a PE parse on the worst cases of its exception table: a .pdata full
// of entries, each of which costs its 32-byte record, and tables whose entries all
// point to one unwind record, which is kept once. The parse may hold at most the
// bytes of the tables it reads, 32 bytes per entry it keeps, and 1 MiB.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "PE/crafted_tables.hpp"
#include "QUOR/PE.hpp"
#include "common/case_name.hpp"
#include "common/toolchain.hpp"
#include "memory/bound.hpp"
#include "memory/counting_allocator.hpp"

namespace {

using namespace quor_pe_test;
using namespace QUOR::PE;
using quor_test::memory::kSlack;

// Whether the entry kept the record its table points to (so that the bound is not
// met by leaving records out).
bool has_its_record(const ExceptionInfo& entry) {
  if (const auto* x64 = exception_cast<RuntimeFunctionX64>(&entry)) {
    return x64->unwind_info() != nullptr;
  }
  const auto* unpacked = exception_cast<unwind_aarch64::UnpackedFunction>(&entry);
  return unpacked != nullptr && unpacked->is_extended();
}

class PeSharedRecordMemory : public testing::TestWithParam<CraftedTable> {};

TEST_P(PeSharedRecordMemory, EntriesCostTheirTablePlus32BytesEachAndTheRecordOnce) {
  constexpr uint32_t kEntries = uint32_t{1} << 20;
  const std::string path = write_table(GetParam(), kEntries);
  ASSERT_FALSE(path.empty());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The one section holds the table and the record.
  const uint64_t tables = GetParam().image(kEntries).data.size();

  quor_test::memory::PeakScope scope;
  auto binary = Parser::parse(path);
  const uint64_t peak = scope.added_peak();
  ASSERT_NE(binary, nullptr);
  auto entries = binary->exceptions();
  ASSERT_EQ(entries.size(), kEntries);
  EXPECT_TRUE(has_its_record(entries[0]));
  EXPECT_TRUE(has_its_record(entries[kEntries - 1]));
  std::printf("%s: %u entries in a file of %llu bytes (%llu on disk), %llu bytes of peak memory\n",
              GetParam().name, kEntries, static_cast<unsigned long long>(st.st_size),
              static_cast<unsigned long long>(st.st_blocks) * 512,
              static_cast<unsigned long long>(peak));
  EXPECT_LE(peak, tables + 32 * uint64_t{kEntries} + kSlack);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PeSharedRecordMemory, testing::ValuesIn(shared_record_tables()),
                         quor_test::support::CaseName());

TEST(PeMemory, AFullPdataCostsItsTablePlus32BytesAnEntry) {
  const uint32_t entries = uint32_t{1} << 19;  // a 4 MiB table
  const auto path =
      quor_test::support::write_file("full_pdata.dll", build(packed_arm64_table(entries)));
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
