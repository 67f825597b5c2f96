#pragma once
// Locating and reading a table of fixed-size entries in the file.
#include <cstdint>
#include <type_traits>

#include "ELF/layout.hpp"
#include "common/log.hpp"

namespace QUOR::ELF::detail {

/// Whether `count` entries of `entry_size` bytes from `offset` lie inside the file;
/// logs why not, naming the table `what`.
inline bool table_fits(const FileView& file, const char* what, uint64_t offset, uint64_t count,
                       uint64_t entry_size) {
  const uint64_t size = file.size();
  const uint64_t room = offset <= size ? size - offset : 0;
  if (QUOR::detail::cap_count(count, room, entry_size) == count) return true;
  QUOR::detail::log_error(
      "ELF {} at {:#x} ({} entries of {} bytes) runs past the end of the file ({} bytes)", what,
      offset, count, entry_size, size);
  return false;
}

/// How many bytes of a table are read at once: large tables are decoded window by
/// window, so that a parse holds its results and one window, never a whole table.
constexpr uint64_t kTableWindow = uint64_t{128} << 10;

/// Calls `visit(first, n)` for the `count` entries of `entry_size` bytes from
/// `offset` (a range table_fits() accepted), a window at a time: `first` points at the
/// window's first entry, of which the window holds `n` whole ones. When the file
/// shrank and a window comes back short, the entries it lost are not visited. A
/// visitor that returns bool stops the walk by returning false. Returns how many
/// entries the windows held.
template <class Visit>
uint64_t for_each_window(const FileView& file, const char* what, uint64_t offset, uint64_t count,
                         uint64_t entry_size, Visit&& visit) {
  if (entry_size == 0) return 0;
  const uint64_t per_window = kTableWindow / entry_size ? kTableWindow / entry_size : 1;
  uint64_t done = 0;
  while (done < count) {
    const uint64_t n = count - done < per_window ? count - done : per_window;
    const uint64_t at = offset + done * entry_size;
    const auto window = file.read(at, n * entry_size);
    const uint64_t got = window ? window->size() / entry_size : 0;
    if (got > 0) {
      if constexpr (std::is_same_v<decltype(visit(window->bytes(), got)), bool>) {
        if (!visit(window->bytes(), got)) return done + got;
      } else {
        visit(window->bytes(), got);
      }
    }
    done += got;
    if (got < n) {
      QUOR::detail::log_error("ELF {} at {:#x}: the file ended after {} of {} entries", what,
                              offset, done, count);
      break;
    }
  }
  return done;
}

/// for_each_window(), one Entry at a time; a visitor that returns bool stops the walk
/// by returning false.
template <class Visit>
uint64_t for_each_entry(const FileView& file, const char* what, uint64_t offset, uint64_t count,
                        uint64_t entry_size, Visit&& visit) {
  return for_each_window(file, what, offset, count, entry_size,
                         [&](const QUOR::detail::Reader& bytes, uint64_t n) {
                           for (uint64_t i = 0; i < n; ++i) {
                             const Entry entry(bytes, file.is64, bytes.base() + i * entry_size);
                             if constexpr (std::is_same_v<decltype(visit(entry)), bool>) {
                               if (!visit(entry)) return false;
                             } else {
                               visit(entry);
                             }
                           }
                           return true;
                         });
}

}  // namespace QUOR::ELF::detail
