#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.hpp"

namespace QUOR::detail::io {

std::optional<InputFile> InputFile::open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO (or a device) would otherwise wait for a writer before
  // the S_ISREG test below could refuse it. Reads of regular files ignore the flag.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return std::nullopt;
  }
  return InputFile(fd, static_cast<uint64_t>(st.st_size));
}

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_), size_(other.size_) {
  other.handle_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    size_ = other.size_;
    other.handle_ = -1;
  }
  return *this;
}

InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<size_t> InputFile::read_at(uint64_t offset, uint8_t* out, size_t count) const {
  size_t got = 0;
  while (got < count) {
    if (offset > static_cast<uint64_t>(INT64_MAX) - got) break;  // beyond any file
    ssize_t n = ::pread(static_cast<int>(handle_), out + got, count - got,
                        static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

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

std::optional<WriteFailure> replace_file(const std::string& path,
                                         const std::vector<uint8_t>& bytes) {
  // The new file sits beside the target, so the rename never crosses a file
  // system. Its name is a fixed short one, not the target's with a suffix: a target
  // name near the file system's limit would leave the suffix no room.
  const size_t slash = path.rfind('/');
  std::string temp =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".quor-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return WriteFailure{"create a file beside", std::strerror(errno)};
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
  if (step == nullptr) return std::nullopt;
  ::unlink(temp.c_str());
  return WriteFailure{step, std::strerror(saved)};
}

}  // namespace QUOR::detail::io
