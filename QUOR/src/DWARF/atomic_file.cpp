#include "DWARF/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <random>

#include "common/log.hpp"

namespace QUOR::dwarf::detail {
namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

/// The folder part of `path` with its trailing slash, or "" for a bare name.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct Resolved {
  std::string path;  // the file to replace, symlinks followed
  bool exists = false;
  struct stat status {};
};

/// Follows the symlinks of `path` to the file they name; nothing (logged) when the
/// target cannot be replaced.
std::optional<Resolved> resolve(const std::string& path) {
  Resolved target{path};
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (::lstat(target.path.c_str(), &target.status) != 0) {
      if (errno == ENOENT) return target;  // a new file (a missing folder fails later)
      QUOR::detail::log_error("DWARF editor: cannot reach '{}': {}", target.path,
                              std::strerror(errno));
      return std::nullopt;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      if (!S_ISREG(target.status.st_mode)) {
        QUOR::detail::log_error("DWARF editor: '{}' is not a regular file; it is left alone",
                                target.path);
        return std::nullopt;
      }
      target.exists = true;
      return target;
    }
    char link[PATH_MAX];
    const ssize_t length = ::readlink(target.path.c_str(), link, sizeof link);
    if (length < 0 || static_cast<size_t>(length) >= sizeof link) {
      QUOR::detail::log_error("DWARF editor: cannot read the link '{}': {}", target.path,
                              length < 0 ? std::strerror(errno) : "too long");
      return std::nullopt;
    }
    const std::string next(link, static_cast<size_t>(length));
    target.path = next[0] == '/' ? next : folder_of(target.path) + next;
  }
  QUOR::detail::log_error("DWARF editor: too many symbolic links in '{}'", path);
  return std::nullopt;
}

/// ".quor-" and six random letters or digits: a short name, so that a target
/// whose name is as long as allowed still has a temporary beside it.
std::string temporary_name() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<uint64_t>(::getpid()));
  std::string name = ".quor-";
  for (int i = 0; i < 6; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
  return name;
}

}  // namespace

std::unique_ptr<AtomicFile> AtomicFile::create(const std::string& path) {
  if (path.empty()) {
    QUOR::detail::log_error("DWARF editor: cannot write to an empty path");
    return nullptr;
  }
  std::optional<Resolved> target = resolve(path);
  if (!target) return nullptr;
  // A replaced file's bits are set at commit (it may be private: the temporary
  // stays 0600 until then); a new file gets 0666 less the umask from open itself.
  const mode_t create_mode = target->exists ? 0600 : 0666;
  const std::string folder = folder_of(target->path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + temporary_name();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd >= 0) {
      return std::unique_ptr<AtomicFile>(new AtomicFile(
          std::move(target->path), std::move(temp), fd, target->exists,
          target->status.st_mode & 07777, target->status.st_uid, target->status.st_gid));
    }
    if (errno != EEXIST) break;
  }
  QUOR::detail::log_error("DWARF editor: cannot create a file beside '{}': {}", target->path,
                          std::strerror(errno));
  return nullptr;
}

AtomicFile::AtomicFile(std::string target, std::string temp, int fd, bool replaces, uint32_t mode,
                       uint32_t uid, uint32_t gid)
    : target_(std::move(target)),
      temp_(std::move(temp)),
      fd_(fd),
      replaces_(replaces),
      mode_(mode),
      uid_(uid),
      gid_(gid) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicFile::fail(const char* step, int error) {
  if (!failed_) {
    QUOR::detail::log_error("DWARF editor: cannot {} '{}': {}", step, target_,
                            std::strerror(error));
  }
  failed_ = true;
  return false;
}

bool AtomicFile::write_at(uint64_t offset, const uint8_t* data, size_t size) {
  if (failed_) return false;
  const uint64_t start = offset;
  const size_t total = size;
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write", n < 0 ? errno : ENOSPC);
    data += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
#ifdef __linux__
  // Start writing this part to disk now, so that the flush in commit() finds
  // little left to do: the file reaches the disk while the rest is encoded.
  if (total >= (size_t{1} << 20)) {
    ::sync_file_range(fd_, static_cast<off_t>(start), static_cast<off_t>(total),
                      SYNC_FILE_RANGE_WRITE);
  }
#else
  (void)start;
  (void)total;
#endif
  return true;
}

bool AtomicFile::commit() {
  if (failed_) return false;
  if (replaces_) {
    // Only root may give a file away; for anyone else the owner is already right.
    if (::geteuid() == 0 && ::fchown(fd_, uid_, gid_) != 0) return fail("keep the owner of", errno);
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
      return fail("set the permissions of", errno);
    }
  }
  if (::fsync(fd_) != 0) return fail("flush", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail("close", errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail("replace", errno);
  temp_.clear();  // it is the target now
  return true;
}

}  // namespace QUOR::dwarf::detail
