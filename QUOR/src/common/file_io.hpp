#pragma once
// The few file operations QUOR needs from the system, one implementation per
// platform (file_io_posix.cpp, file_io_windows.cpp). Everything else in QUOR reads
// and writes files through these, never through POSIX or Win32 calls of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QUOR::detail::io {

/// What a handle holds when no file is open: -1 is both a closed descriptor and
/// Windows' INVALID_HANDLE_VALUE.
inline constexpr intptr_t kNoFile = -1;

/// A regular file open for reading. Opening never waits: a named pipe or a device
/// is refused, not opened.
class InputFile {
 public:
  /// The file at `path` (UTF-8), or nothing when it is missing, not a regular file
  /// or cannot be opened.
  static std::optional<InputFile> open(const std::string& path);
  /// Why open(path) gave nothing, for a message: "no such file", "not readable
  /// (permission denied)", "a folder, not a regular file", ... Asked after the fact,
  /// so it tells what the path is now.
  static std::string why_not_opened(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  /// The size when the file was opened.
  uint64_t size() const { return size_; }

  /// Reads up to `count` bytes at `offset` into `out`: fewer only at the end of the
  /// file, nothing on a read error.
  std::optional<size_t> read_at(uint64_t offset, uint8_t* out, size_t count) const;

 private:
  InputFile(intptr_t handle, uint64_t size) : handle_(handle), size_(size) {}
  void close();

  intptr_t handle_;  // a file descriptor, or a Windows HANDLE
  uint64_t size_;
};

/// Why writing a file failed: the step ("write", "replace", ...) and the system's
/// reason.
struct WriteFailure {
  std::string step;
  std::string reason;
};

/// A new file that takes the place of the file a path names when it is committed:
/// it is made in the target's own folder and renamed over it, so the target is
/// always either the old file or the whole new one.
///
/// Until the commit the new file has no name where the system allows it (Linux's
/// O_TMPFILE): a process that dies while writing leaves nothing behind. Elsewhere,
/// and on file systems without unnamed files, it is a hidden ".quor-XXXXXX" beside
/// the target, removed when the replacement is dropped. On POSIX systems the folder
/// is held open from the start, and the new file is linked, renamed and removed
/// through it: a folder renamed during the write still gets its file, and no
/// temporary is left in it.
///
/// The target is the file the path names: symlinks are followed, and the file at
/// their end is replaced, the links kept. A link in a sticky folder that anyone may
/// write to is followed only when it is the caller's or the folder owner's (the
/// kernel's protected_symlinks rule), wherever it is on the path; otherwise the
/// write is refused. A target that exists and is not a regular
/// file (a device, a FIFO, a socket, a folder) is refused and left alone. A
/// replaced file keeps its permissions (POSIX permission bits, and the owner where
/// the process may set it; Windows attributes and access lists); a new file gets
/// the defaults of a file the process creates (0666 less the umask).
class Replacement {
 public:
  /// Where the new file is until the commit (see above); tests choose `named` to
  /// reach the path taken where there are no unnamed files.
  enum class Temporary { unnamed_where_supported, named };

  /// The new file for `path` (UTF-8), or why there is none.
  static std::optional<Replacement> create(
      const std::string& path, WriteFailure& failure,
      Temporary temporary = Temporary::unnamed_where_supported);

  Replacement(Replacement&& other) noexcept
      : target_(std::move(other.target_)),
        temp_(std::move(other.temp_)),
        handle_(std::exchange(other.handle_, kNoFile)),
        folder_(std::exchange(other.folder_, kNoFile)),
        replaces_(other.replaces_),
        mode_(other.mode_),
        uid_(other.uid_),
        gid_(other.gid_) {
    other.temp_.clear();
  }
  Replacement& operator=(Replacement&&) = delete;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  /// Without a commit: the new file is removed and the target left as it was.
  ~Replacement();

  /// The file that commit() replaces, its symlinks followed.
  const std::string& target() const { return target_; }

  /// Writes `size` bytes at `offset` of the new file.
  std::optional<WriteFailure> write_at(uint64_t offset, const uint8_t* data, size_t size);
  /// Flushes to disk what was written so far (Linux: the data and what reading it
  /// back needs; a no-op elsewhere), so that the flush in commit() has only what
  /// came after; it names nothing. It may run while another thread calls
  /// write_at().
  std::optional<WriteFailure> flush_written();
  /// Whether flush_written() does anything on this system.
#if defined(__linux__)
  static constexpr bool kFlushesWritten = true;
#else
  static constexpr bool kFlushesWritten = false;
#endif
  /// Flushes the new file to disk and puts it in the target's place.
  std::optional<WriteFailure> commit();

 private:
  Replacement(std::string target, std::string temp, intptr_t handle, bool replaces, uint32_t mode,
              uint32_t uid, uint32_t gid, intptr_t folder = kNoFile)
      : target_(std::move(target)),
        temp_(std::move(temp)),
        handle_(handle),
        folder_(folder),
        replaces_(replaces),
        mode_(mode),
        uid_(uid),
        gid_(gid) {}
  void discard();

  std::string target_;
  // UTF-8: the temporary's path (Windows), its name in folder_ (POSIX); empty for
  // an unnamed file and once committed
  std::string temp_;
  intptr_t handle_;            // a file descriptor, or a Windows HANDLE
  intptr_t folder_;            // the target's folder, open (POSIX)
  bool replaces_;              // the target exists
  uint32_t mode_, uid_, gid_;  // the replaced file's (POSIX)
};

}  // namespace QUOR::detail::io
