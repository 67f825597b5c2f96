#pragma once
// Whole-file loading: every parser reads its input once, then works on the bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QUOR::detail {

/// The contents of the file at `path`, or nothing when it cannot be opened or read
/// (a missing file, a folder, a permission error). Files over `max_size` are refused.
std::optional<std::vector<uint8_t>> read_file(const std::string& path,
                                              uint64_t max_size = uint64_t{4} << 30);

/// Up to `count` bytes from the start of the file; fewer for a short file.
std::optional<std::vector<uint8_t>> read_file_prefix(const std::string& path, size_t count);

}  // namespace QUOR::detail
