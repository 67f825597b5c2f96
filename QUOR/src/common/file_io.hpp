#pragma once
// The few file operations QUOR needs from the system, one implementation per
// platform (file_io_posix.cpp, file_io_windows.cpp). Everything else in QUOR reads
// and writes files through these, never through POSIX or Win32 calls of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QUOR::detail::io {

/// A regular file open for reading. Opening never waits: a named pipe or a device
/// is refused, not opened.
class InputFile {
 public:
  /// The file at `path` (UTF-8), or nothing when it is missing, not a regular file
  /// or cannot be opened.
  static std::optional<InputFile> open(const std::string& path);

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

/// Why replace_file() failed: the step ("write", "replace", ...) and the system's
/// reason.
struct WriteFailure {
  std::string step;
  std::string reason;
};

/// Puts `bytes` in the place of the file at `path` (UTF-8) through a new file in the
/// same folder that is then renamed over it, so the target is always either the old
/// file or the whole new one. On failure the new file is removed.
std::optional<WriteFailure> replace_file(const std::string& path,
                                         const std::vector<uint8_t>& bytes);

}  // namespace QUOR::detail::io
