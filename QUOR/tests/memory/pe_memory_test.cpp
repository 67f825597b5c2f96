// Peak memory of a PE parse on the worst cases of its exception table: a .pdata full
// of entries, each of which costs its 32-byte record, and tables whose entries all
// point to one unwind record, which is kept once. The parse may hold at most the
// bytes of the tables it reads, 32 bytes per entry it keeps, and 1 MiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PE/crafted.hpp"
#include "QUOR/PE.hpp"
#include "common/case_name.hpp"
#include "common/toolchain.hpp"
#include "memory/bound.hpp"
#include "memory/counting_allocator.hpp"

namespace {

using namespace quor_pe_test;
using namespace QUOR::PE;
using quor_test::memory::kSlack;

constexpr uint32_t kEntries = uint32_t{1} << 20;

// `bytes` written with a hole wherever a 4 KiB block is all zeros, as a file of
// logical size much larger than its disk blocks.
std::string write_sparse(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = quor_test::support::scratch_path(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  constexpr size_t kBlock = 4096;
  bool ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  for (size_t at = 0; ok && at < bytes.size(); at += kBlock) {
    const size_t n = std::min(kBlock, bytes.size() - at);
    const auto* block = bytes.data() + at;
    if (std::all_of(block, block + n, [](uint8_t b) { return b == 0; })) continue;
    ok = pwrite(fd, block, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
  }
  return close(fd) == 0 && ok ? path : "";
}

// An ARM64 image whose entries all point to one extended .xdata header that lists no
// scopes and no codes, after the table.
CraftedImage arm64_shared_xdata() {
  CraftedImage image;
  image.machine = 0xaa64;
  const uint32_t xdata = 8 * kEntries;
  for (uint32_t i = 0; i < kEntries; ++i) {
    put32(image.data, 8 * i, 0x100000 + 4 * i);
    put32(image.data, 8 * i + 4, DATA_RVA + xdata);  // flag 0: the record's RVA
  }
  put64(image.data, xdata, 0);  // both counts 0: the extended form, whose counts are 0 too
  image.directories[3] = {DATA_RVA, 8 * kEntries};
  return image;
}

// An ARM64 table of zeros: each entry is unpacked and points to RVA 0, the image's
// first bytes, whose "MZ" word reads as an extended header with no scopes and no
// codes. Written sparse, the file holds little more than its headers on disk.
CraftedImage arm64_zero_table() {
  CraftedImage image;
  image.machine = 0xaa64;
  image.data.assign(8 * size_t{kEntries}, 0);
  image.directories[3] = {DATA_RVA, 8 * kEntries};
  return image;
}

// An x86-64 image whose entries all point to one UNWIND_INFO record without codes.
CraftedImage x64_shared_unwind_info() {
  CraftedImage image;
  const uint32_t info = 12 * kEntries;
  for (uint32_t i = 0; i < kEntries; ++i) {
    put32(image.data, 12 * i, 0x100000 + 16 * i);
    put32(image.data, 12 * i + 4, 0x100000 + 16 * i + 16);
    put32(image.data, 12 * i + 8, DATA_RVA + info);
  }
  put32(image.data, info, 1);  // version 1, no flags, no codes
  image.directories[3] = {DATA_RVA, 12 * kEntries};
  return image;
}

// Whether the entry kept the record its table points to (so that the bound is not
// met by leaving records out).
bool has_its_record(const ExceptionInfo& entry) {
  if (const auto* x64 = exception_cast<RuntimeFunctionX64>(&entry)) {
    return x64->unwind_info() != nullptr;
  }
  const auto* unpacked = exception_cast<unwind_aarch64::UnpackedFunction>(&entry);
  return unpacked != nullptr && unpacked->is_extended();
}

struct SharedRecord {
  const char* name;
  CraftedImage (*image)();
  bool sparse;
};

class PeSharedRecordMemory : public testing::TestWithParam<SharedRecord> {};

TEST_P(PeSharedRecordMemory, EntriesCostTheirTablePlus32BytesEachAndTheRecordOnce) {
  const CraftedImage image = GetParam().image();
  const std::string name = std::string(GetParam().name) + ".dll";
  const std::string path = GetParam().sparse ? write_sparse(name, build(image))
                                             : quor_test::support::write_file(name, build(image));
  ASSERT_FALSE(path.empty());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const uint64_t tables = image.data.size();  // the one section: table and record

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

INSTANTIATE_TEST_SUITE_P(
    Shapes, PeSharedRecordMemory,
    testing::Values(SharedRecord{"arm64_shared_xdata", arm64_shared_xdata, false},
                    SharedRecord{"arm64_zero_table_sparse", arm64_zero_table, true},
                    SharedRecord{"x64_shared_unwind_info", x64_shared_unwind_info, false}),
    quor_test::support::CaseName());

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
