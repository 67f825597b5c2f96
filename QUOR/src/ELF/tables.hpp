#pragma once
// Locating a table of fixed-size entries in the file.
#include <cstdint>

#include "ELF/layout.hpp"
#include "common/log.hpp"

namespace QUOR::ELF::detail {

/// Whether `count` entries of `entry_size` bytes from `offset` lie inside the file;
/// logs why not, naming the table `what`.
inline bool table_fits(const FileView& file, const char* what, uint64_t offset, uint64_t count,
                       uint64_t entry_size) {
  const uint64_t size = file.bytes.size();
  const uint64_t room = offset <= size ? size - offset : 0;
  if (QUOR::detail::cap_count(count, room, entry_size) == count) return true;
  QUOR::detail::log_error(
      "ELF {} at {:#x} ({} entries of {} bytes) runs past the end of the file ({} bytes)", what,
      offset, count, entry_size, size);
  return false;
}

}  // namespace QUOR::ELF::detail
