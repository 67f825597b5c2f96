#pragma once
// Positioned reads of one open file: the only way QUOR's parsers reach a file. The
// file is never mapped (a file truncated under a mapping raises SIGBUS) nor read
// whole; each parser reads the ranges its structures live in. file_reader.cpp implements
// it over the system's calls (common/file_io.hpp); tests implement it to cut a file
// short in the middle of a parse.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QUOR::detail {

class FileReader {
 public:
  /// The regular file at `path`, open for reading, its size taken now; null when it
  /// cannot be opened or is not a regular file (a folder, a FIFO, a device).
  static std::unique_ptr<FileReader> open(const std::string& path);

  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  virtual ~FileReader();

  /// The size the file had when it was opened.
  virtual uint64_t size() const = 0;
  /// Reads up to `count` bytes at `offset` into `out` and returns how many it read:
  /// fewer when the file ends first (it may have shrunk since it was opened), 0 past
  /// its end or on an error. Does not move any file position, so readers may share
  /// the object across threads.
  virtual size_t read_at(uint64_t offset, void* out, size_t count) const = 0;
};

}  // namespace QUOR::detail
