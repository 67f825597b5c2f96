#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace QUOR::dwarf::detail {

/// Replaces the file at `path` with `bytes` through a temporary file in the same
/// folder and a rename, so the target is always either the old file or the whole
/// new one. On failure the temporary file is removed, the reason is logged, and
/// false is returned.
bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace QUOR::dwarf::detail
