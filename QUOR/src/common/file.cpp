#include "common/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QUOR::detail {
namespace {

class Fd {
 public:
  // O_NONBLOCK: opening a FIFO (or a device) would otherwise wait for a writer before
  // the S_ISREG test below could refuse it. Reads of regular files ignore the flag.
  explicit Fd(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool read_fully(int fd, uint8_t* out, size_t count, size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, out + got, count - got);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_file(const std::string& path, uint64_t max_size) {
  Fd fd(path);
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_size) return std::nullopt;
  std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
  size_t got = 0;
  if (!read_fully(fd.get(), data.data(), data.size(), got)) return std::nullopt;
  data.resize(got);  // the file may have shrunk meanwhile
  return data;
}

std::optional<std::vector<uint8_t>> read_file_prefix(const std::string& path, size_t count) {
  Fd fd(path);
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::vector<uint8_t> data(count);
  size_t got = 0;
  if (!read_fully(fd.get(), data.data(), data.size(), got)) return std::nullopt;
  data.resize(got);
  return data;
}

}  // namespace QUOR::detail
