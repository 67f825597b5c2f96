#include "DWARF/atomic_file.hpp"

#include "common/file_io.hpp"
#include "common/log.hpp"

namespace QUOR::dwarf::detail {

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) {
    QUOR::detail::log_error("DWARF editor: cannot write to an empty path");
    return false;
  }
  const auto failure = QUOR::detail::io::replace_file(path, bytes);
  if (failure) {
    QUOR::detail::log_error("DWARF editor: cannot {} '{}': {}", failure->step, path,
                            failure->reason);
    return false;
  }
  return true;
}

}  // namespace QUOR::dwarf::detail
