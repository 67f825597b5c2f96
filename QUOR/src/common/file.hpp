#pragma once
// The few bytes the format tests (is_elf, is_pe, is_macho) look at.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QUOR::detail {

/// Up to `count` bytes from `offset` of the regular file at `path`; fewer for a short
/// file; nothing when it cannot be opened or is not a regular file.
std::optional<std::vector<uint8_t>> read_file_range(const std::string& path, uint64_t offset,
                                                    size_t count);

/// Up to `count` bytes from the start of the file; fewer for a short file.
inline std::optional<std::vector<uint8_t>> read_file_prefix(const std::string& path, size_t count) {
  return read_file_range(path, 0, count);
}

}  // namespace QUOR::detail

namespace QUOR::detail {

/// The whole file, for the parsers that still work on all of its bytes; nothing when
/// it cannot be read or is larger than `max_size`.
std::optional<std::vector<uint8_t>> read_file(const std::string& path,
                                              uint64_t max_size = uint64_t{4} << 30);

}  // namespace QUOR::detail
