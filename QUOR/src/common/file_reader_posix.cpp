// FileReader on POSIX systems: pread on a descriptor opened once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_reader.hpp"

namespace QUOR::detail {

FileReader::~FileReader() = default;

namespace {

class PosixFileReader final : public FileReader {
 public:
  PosixFileReader(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFileReader() override { ::close(fd_); }

  uint64_t size() const override { return size_; }

  size_t read_at(uint64_t offset, void* out, size_t count) const override {
    size_t got = 0;
    auto* bytes = static_cast<unsigned char*>(out);
    while (got < count) {
      const uint64_t at = offset + got;
      if (at < offset || at > static_cast<uint64_t>(INT64_MAX)) break;
      const ssize_t n = ::pread(fd_, bytes + got, count - got, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<FileReader> FileReader::open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO (or a device) would otherwise wait for a writer before
  // the S_ISREG test below could refuse it. Reads of regular files ignore the flag.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFileReader>(fd, static_cast<uint64_t>(st.st_size));
}

}  // namespace QUOR::detail
