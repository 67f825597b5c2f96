#include "DWARF/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/log.hpp"

namespace QUOR::dwarf::detail {
namespace {

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) {
    QUOR::detail::log_error("DWARF editor: cannot write to an empty path");
    return false;
  }
  // The temporary file sits beside the target, so the rename never crosses a
  // file system. Its name is a fixed short one, not the target's with a suffix: a
  // target name near the file system's limit would leave the suffix no room.
  const size_t slash = path.rfind('/');
  std::string temp =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".quor-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    QUOR::detail::log_error("DWARF editor: cannot create a file beside '{}': {}", path,
                            std::strerror(errno));
    return false;
  }
  const char* step = nullptr;
  if (!write_all(fd, bytes.data(), bytes.size())) {
    step = "write";
  } else if (::fchmod(fd, 0644) != 0) {
    step = "set the permissions of";
  } else if (::fsync(fd) != 0) {
    step = "flush";
  }
  int saved = errno;
  if (::close(fd) != 0 && step == nullptr) {
    step = "close";
    saved = errno;
  }
  if (step == nullptr && ::rename(temp.c_str(), path.c_str()) != 0) {
    step = "replace";
    saved = errno;
  }
  if (step != nullptr) {
    ::unlink(temp.c_str());
    QUOR::detail::log_error("DWARF editor: cannot {} '{}': {}", step, path, std::strerror(saved));
    return false;
  }
  return true;
}

}  // namespace QUOR::dwarf::detail
