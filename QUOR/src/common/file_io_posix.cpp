#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

std::string InputFile::why_not_opened(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    switch (errno) {
      case ENOENT: return path.empty() ? "an empty path" : "no such file";
      case ENOTDIR: return "no such file (a part of its path is not a folder)";
      case EACCES: return "not readable (permission denied on a folder of its path)";
      default: return std::strerror(errno);
    }
  }
  if (S_ISDIR(st.st_mode)) return "a folder, not a regular file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return errno == EACCES ? "not readable (permission denied)" : std::strerror(errno);
  }
  ::close(fd);
  return "it could not be opened (it changed while it was opened)";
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

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

/// The folder part of `path` with its trailing slash, or "" for a bare name.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct Resolved {
  std::string path;  // the file to replace, every symlink on the way followed
  bool exists = false;
  struct stat status {};
};

/// The names of `path` from its last to its first, so that the next one to walk is
/// at the back; a trailing slash leaves ".", which names the folder itself.
void push_names(const std::string& path, std::vector<std::string>& names) {
  size_t end = path.size();
  if (end > 0 && path[end - 1] == '/') names.emplace_back(".");
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin) names.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

/// Why the link `link` (of status `status`) in `folder` is not to be followed, or
/// nothing. In a sticky folder that anyone may write to, anyone may plant a link
/// under a name the user is about to write; the kernel's protected_symlinks rule
/// follows such a link only when it is the caller's or the folder owner's. The same
/// rule holds here whatever the machine's setting, since the links are followed
/// here, not by the kernel.
std::optional<WriteFailure> refused_link(const std::string& folder, const std::string& link,
                                         const struct stat& status) {
  struct stat holder {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0) {
    return WriteFailure{"reach", std::strerror(errno)};
  }
  const bool open_to_all = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  const uid_t caller = ::geteuid();
  if (!open_to_all || status.st_uid == caller || status.st_uid == holder.st_uid) {
    return std::nullopt;
  }
  return WriteFailure{
      "follow the link",
      "'" + link + "' belongs to uid " + std::to_string(status.st_uid) +
          " in a sticky folder anyone may write to, and neither to this process (uid " +
          std::to_string(caller) + ") nor to the folder's owner (uid " +
          std::to_string(holder.st_uid) + "); it is not followed"};
}

/// Follows the symlinks of `path`, each name in turn, to the file they name: a path
/// without a link in it. A link is followed only where refused_link() allows.
std::optional<Resolved> resolve(const std::string& path, WriteFailure& failure) {
  std::vector<std::string> names;  // still to walk, the next at the back
  push_names(path, names);
  Resolved target{path.empty() || path[0] != '/' ? std::string() : std::string("/")};
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    const bool last = names.empty();
    if (name == "." && !last) continue;
    const std::string next = joined(target.path, name);
    if (::lstat(next.c_str(), &target.status) != 0) {
      if (errno != ENOENT) {
        failure = {"reach", std::strerror(errno)};
        return std::nullopt;
      }
      // A new file (a missing folder fails later, when the file is made).
      target.path = next;
      while (!names.empty()) {
        target.path = joined(target.path, names.back());
        names.pop_back();
      }
      return target;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.path = next;
      continue;  // a folder on the way (anything else fails at the next name)
    }
    if (std::optional<WriteFailure> refused = refused_link(target.path, next, target.status)) {
      failure = std::move(*refused);
      return std::nullopt;
    }
    if (++links > kMaxLinks) {
      failure = {"reach", "too many symbolic links"};
      return std::nullopt;
    }
    char link[PATH_MAX];
    const ssize_t length = ::readlink(next.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof link) {
      failure = {"read the link", length < 0 ? std::strerror(errno) : "empty or too long"};
      return std::nullopt;
    }
    const std::string content(link, static_cast<size_t>(length));
    // Not `= "/"`: inlined as C++20, that assignment gets a false -Wrestrict from GCC 12.
    if (content[0] == '/') target.path.assign(1, '/');
    push_names(content, names);
  }
  if (!S_ISREG(target.status.st_mode)) {
    failure = {"replace", "not a regular file; it is left alone"};
    return std::nullopt;
  }
  target.exists = true;
  return target;
}

/// ".quor-" and six random letters or digits: a short name, so that a target
/// whose name is as long as allowed still has room for a new file beside it.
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

WriteFailure failed(const char* step, int error) { return {step, std::strerror(error)}; }

}  // namespace

namespace {

/// The name part of `path`: what follows its last slash.
std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The folder holding `target`, open for the calls made through it.
int open_folder(const std::string& target) {
  const std::string folder = folder_of(target);
#ifdef O_PATH
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // search permission is enough
#else
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  return ::open(folder.empty() ? "." : folder.c_str(), flags);
}

#ifdef O_TMPFILE
/// The path through which an unnamed file open as `fd` can be linked into a folder
/// without privileges.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

/// An unnamed file in `folder`, or -1 where the file system (or the kernel) has
/// none, or /proc, needed to give it a name, is missing.
int open_unnamed(int folder, mode_t mode) {
  const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat status {};
  if (::stat(proc_path(fd).c_str(), &status) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
#endif

/// Gives the file open as `fd` (unnamed, or named `from`) the name `to` in
/// `folder`; -1 with errno set when it cannot.
int link_into(int folder, int fd, const std::string& from, const std::string& to) {
  if (!from.empty()) return ::renameat(folder, from.c_str(), folder, to.c_str());
#ifdef O_TMPFILE
  return ::linkat(AT_FDCWD, proc_path(fd).c_str(), folder, to.c_str(), AT_SYMLINK_FOLLOW);
#else
  (void)fd;
  errno = EINVAL;
  return -1;
#endif
}

}  // namespace

std::optional<Replacement> Replacement::create(const std::string& path, WriteFailure& failure,
                                               Temporary temporary) {
  std::optional<Resolved> target = resolve(path, failure);
  if (!target) return std::nullopt;
  // A replaced file's bits are set at commit (it may be private: the new file
  // stays 0600 until then); a new file gets 0666 less the umask from open itself.
  const mode_t create_mode = target->exists ? 0600 : 0666;
  const int folder = open_folder(target->path);
  if (folder < 0) {
    failure = failed("create a file beside", errno);
    return std::nullopt;
  }
  auto made = [&](std::string temp, int fd) {
    return Replacement(std::move(target->path), std::move(temp), fd, target->exists,
                       target->status.st_mode & 07777, target->status.st_uid, target->status.st_gid,
                       folder);
  };
#ifdef O_TMPFILE
  if (temporary == Temporary::unnamed_where_supported) {
    const int fd = open_unnamed(folder, create_mode);
    if (fd >= 0) return made(std::string(), fd);
  }
#else
  (void)temporary;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporary_name();
    const int fd =
        ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd >= 0) return made(std::move(temp), fd);
    if (errno != EEXIST) break;
  }
  failure = failed("create a file beside", errno);
  ::close(folder);
  return std::nullopt;
}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (!temp_.empty()) ::unlinkat(static_cast<int>(folder_), temp_.c_str(), 0);
  temp_.clear();
  if (folder_ >= 0) ::close(static_cast<int>(folder_));
  folder_ = -1;
}

std::optional<WriteFailure> Replacement::write_at(uint64_t offset, const uint8_t* data,
                                                  size_t size) {
  const int fd = static_cast<int>(handle_);
  const uint64_t start = offset;
  const size_t total = size;
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed("write", n < 0 ? errno : ENOSPC);
    data += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
#ifdef __linux__
  // Start writing this part to disk now, so that the flush in commit() finds
  // little left to do: the file reaches the disk while the rest is made.
  if (total >= (size_t{1} << 20)) {
    ::sync_file_range(fd, static_cast<off_t>(start), static_cast<off_t>(total),
                      SYNC_FILE_RANGE_WRITE);
  }
#else
  (void)start;
  (void)total;
#endif
  return std::nullopt;
}

std::optional<WriteFailure> Replacement::flush_written() {
#ifdef __linux__
  // A disk with a cache of its own (a virtual machine's, above all) keeps what
  // sync_file_range() sent it until a flush, which then takes about as long as
  // the bytes took to write: made here, while the rest is encoded, it is not paid
  // again at the commit.
  if (::fdatasync(static_cast<int>(handle_)) != 0) return failed("flush", errno);
#endif
  return std::nullopt;
}

std::optional<WriteFailure> Replacement::commit() {
  const int fd = static_cast<int>(handle_);
  const int folder = static_cast<int>(folder_);
  if (replaces_) {
    // Only root may give a file away; for anyone else the owner is already right.
    if (::geteuid() == 0 && ::fchown(fd, uid_, gid_) != 0) {
      return failed("keep the owner of", errno);
    }
    if (::fchmod(fd, static_cast<mode_t>(mode_)) != 0) {
      return failed("set the permissions of", errno);
    }
  }
  if (::fsync(fd) != 0) return failed("flush", errno);
  const std::string name = name_of(target_);
  if (temp_.empty()) {
    // Unnamed until now: a new target takes the file's first name directly; a
    // replaced one (or one made meanwhile) is renamed over from a hidden name.
    if (!replaces_ && link_into(folder, fd, temp_, name) == 0) {
      handle_ = -1;
      if (::close(fd) != 0) return failed("close", errno);
      return std::nullopt;
    }
    if (!replaces_ && errno != EEXIST) return failed("replace", errno);
    for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
      std::string hidden = temporary_name();
      if (link_into(folder, fd, std::string(), hidden) == 0) {
        temp_ = std::move(hidden);  // discard() removes it should the rename fail
      } else if (errno != EEXIST) {
        return failed("replace", errno);
      }
    }
    if (temp_.empty()) return failed("replace", EEXIST);
  }
  handle_ = -1;
  if (::close(fd) != 0) return failed("close", errno);
  if (link_into(folder, fd, temp_, name) != 0) return failed("replace", errno);
  temp_.clear();  // it is the target now
  return std::nullopt;
}

}  // namespace QUOR::detail::io
