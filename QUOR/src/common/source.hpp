#pragma once
// The input of a parse: an open file or bytes already in memory. A parser asks it for
// the ranges its structures live in and reads them through a bounds-checked Reader
// that takes file offsets; nothing else of the input is read.
#include <cstdint>
#include <memory>
#include <optional>

#include "common/file_reader.hpp"
#include "common/reader.hpp"

namespace QUOR::detail {

/// One range of the input, read once. Its reader answers reads at file offsets inside
/// the range and nothing outside it.
class Window {
 public:
  Window() = default;
  Window(std::unique_ptr<uint8_t[]> owned, Reader reader)
      : owned_(std::move(owned)), reader_(reader) {}

  const Reader& bytes() const { return reader_; }
  /// The file offset the range starts at.
  uint64_t offset() const { return reader_.base(); }
  /// How many bytes of the range were read (fewer than asked if the file shrank).
  uint64_t size() const { return reader_.size(); }

 private:
  std::unique_ptr<uint8_t[]> owned_;  // null for a view of bytes in memory
  Reader reader_;
};

class Source {
 public:
  explicit Source(const FileReader& file) : file_(&file), size_(file.size()) {}
  Source(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

  /// The input's size, taken once: every range is checked against it.
  uint64_t size() const { return size_; }

  /// Whether [offset, offset + count) lies inside the input (overflow checked first).
  bool contains(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  /// The range [offset, offset + count), or nothing when it does not lie inside the
  /// input. When the file shrank since it was opened the window holds what is left
  /// (possibly nothing), so that the structures in the lost part come out absent.
  std::optional<Window> read(uint64_t offset, uint64_t count, Endian endian = Endian::little) const;

  /// Reads exactly `count` bytes at `offset` into `out`; false when they are not all
  /// there.
  bool read_exact(uint64_t offset, void* out, uint64_t count) const;

 private:
  const FileReader* file_ = nullptr;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace QUOR::detail
