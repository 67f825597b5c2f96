#pragma once
// Small Mach-O and fat files written from scratch, for what no toolchain on the
// machine makes: big-endian images, chosen segment layouts, broken fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quor_test {

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, bool big_endian);
void put64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, bool big_endian);

struct SegmentLayout {
  std::string name;
  uint64_t vmaddr = 0;
  uint64_t vmsize = 0;
  uint64_t fileoff = 0;
  uint64_t filesize = 0;
  uint32_t nsects = 0;
};

class ThinImage {
 public:
  static constexpr uint32_t kX86_64 = 0x01000007;
  static constexpr uint32_t kExecute = 2;
  // Header field offsets, for tests that break them.
  static constexpr size_t kNcmds = 16;
  static constexpr size_t kSizeofcmds = 20;

  ThinImage(bool is64, bool big_endian, uint32_t cputype = kX86_64, uint32_t filetype = kExecute)
      : is64_(is64), big_(big_endian), cputype_(cputype), filetype_(filetype) {}

  /// An LC_SEGMENT(_64) with `nsects` section headers named __s0, __s1, ...
  ThinImage& segment(const SegmentLayout& layout);
  /// A command that the parser keeps as it is (cmdsize bytes, zeros after the size).
  ThinImage& command(uint32_t cmd, uint32_t cmdsize);

  /// Header and commands, then zeros up to the end of the farthest segment.
  std::vector<uint8_t> bytes() const;
  /// Where command `index` starts.
  size_t command_offset(size_t index) const;
  bool big_endian() const { return big_; }

 private:
  bool is64_;
  bool big_;
  uint32_t cputype_;
  uint32_t filetype_;
  std::vector<std::vector<uint8_t>> commands_;
  uint64_t file_end_ = 0;
};

struct FatEntry {
  uint32_t cputype;
  uint32_t cpusubtype;
  uint64_t offset;
  uint64_t size;
};

/// A fat file whose header lists `entries`; `contents[i]` (when given) is copied at
/// entries[i].offset where it fits. At least `file_size` bytes long.
std::vector<uint8_t> fat_file(bool is64, const std::vector<FatEntry>& entries,
                              const std::vector<std::vector<uint8_t>>& contents, size_t file_size);

}  // namespace quor_test
