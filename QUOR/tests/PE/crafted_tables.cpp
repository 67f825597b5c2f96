/*
 * Builds exception tables of a chosen length whose entries share one unwind record, are all zeros,
 * or are packed. Each builder fills the data of a CraftedImage and points the exception directory
 * at it; write_table then turns the image into a file, leaving holes for the table that is nearly
 * all zeros.
 */
#include "PE/crafted_tables.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "common/toolchain.hpp"

namespace quor_pe_test {

namespace {

CraftedImage arm64_shared_xdata(uint32_t entries) {
  CraftedImage image;
  image.machine = 0xaa64;
  // The shared record follows the last entry. With two entries it sits at data offset 16, and both
  // second words hold DATA_RVA + 16.
  const uint32_t xdata = 8 * entries;
  for (uint32_t i = 0; i < entries; ++i) {
    put32(image.data, 8 * i, 0x100000 + 4 * i);
    put32(image.data, 8 * i + 4, DATA_RVA + xdata);  // flag 0: the record's RVA
  }
  put64(image.data, xdata, 0);  // both counts 0: the extended form, whose counts are 0 too
  image.directories[3] = {DATA_RVA, 8 * entries};
  return image;
}

CraftedImage arm64_zero_table(uint32_t entries) {
  CraftedImage image;
  image.machine = 0xaa64;
  image.data.assign(8 * size_t{entries}, 0);
  image.directories[3] = {DATA_RVA, 8 * entries};
  return image;
}

CraftedImage x64_shared_unwind_info(uint32_t entries) {
  CraftedImage image;
  const uint32_t info = 12 * entries;
  for (uint32_t i = 0; i < entries; ++i) {
    // Functions are 16 bytes long and touch without overlapping: entry 1 covers 0x100010 up to
    // 0x100020.
    put32(image.data, 12 * i, 0x100000 + 16 * i);
    put32(image.data, 12 * i + 4, 0x100000 + 16 * i + 16);
    put32(image.data, 12 * i + 8, DATA_RVA + info);
  }
  put32(image.data, info, 1);  // version 1, no flags, no codes
  image.directories[3] = {DATA_RVA, 12 * entries};
  return image;
}

// `bytes` with a hole wherever a 4 KiB block is all zeros.
bool write_sparse(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  constexpr size_t kBlock = 4096;
  // Setting the full length first makes the skipped blocks read back as zeros, including any at
  // the end of the file.
  bool ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  for (size_t at = 0; ok && at < bytes.size(); at += kBlock) {
    const size_t n = std::min(kBlock, bytes.size() - at);
    const auto* block = bytes.data() + at;
    if (std::all_of(block, block + n, [](uint8_t b) { return b == 0; })) continue;
    // A short write counts as a failure.
    ok = pwrite(fd, block, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
  }
  // close comes first in the expression so that the descriptor is released even when a write
  // failed.
  return close(fd) == 0 && ok;
}

}  // namespace

const std::vector<CraftedTable>& shared_record_tables() {
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference.
  static const std::vector<CraftedTable> tables = {
      {"arm64_shared_xdata", arm64_shared_xdata, false},
      {"arm64_zero_table_sparse", arm64_zero_table, true},
      {"x64_shared_unwind_info", x64_shared_unwind_info, false},
  };
  return tables;
}

CraftedImage packed_arm64_table(uint32_t entries) {
  CraftedImage image;
  image.machine = 0xaa64;
  image.directories[3] = {DATA_RVA, 8 * entries};
  for (uint32_t i = 0; i < entries; ++i) {
    put32(image.data, 8 * i, DATA_RVA + 4 * i);
    // The low index byte goes into the length field above the two flag bits. Entry 3 gets
    // 0x0020000D, a length of 3 instructions or 12 bytes; entry 256 wraps to length 0.
    put32(image.data, 8 * i + 4, 0x00200001 | (i & 0xff) << 2);  // packed, flag 1
  }
  return image;
}

std::string write_table(const CraftedTable& table, uint32_t entries) {
  // The entry count is part of the name so that tables of different lengths do not overwrite each
  // other.
  const std::string name = std::string(table.name) + "-" + std::to_string(entries) + ".dll";
  const auto bytes = build(table.image(entries));
  if (!table.sparse) return quor_test::support::write_file(name, bytes);
  const std::string path = quor_test::support::scratch_path(name);
  return write_sparse(path, bytes) ? path : "";
}

}  // namespace quor_pe_test
