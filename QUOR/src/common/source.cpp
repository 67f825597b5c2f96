/*
 * Serves ranges of the input from memory or from a file behind one interface. Both paths check the
 * range against the size taken at construction; memory is then viewed in place, while file bytes
 * are copied into a buffer the Window owns.
 */
#include "common/source.hpp"

#include <cstring>
#include <limits>
#include <new>

namespace QUOR::detail {

std::optional<Window> Source::read(uint64_t offset, uint64_t count, Endian endian) const {
  if (!contains(offset, count)) return std::nullopt;
  if (count > std::numeric_limits<size_t>::max()) return std::nullopt;
  if (file_ == nullptr) return Window(nullptr, Reader(data_ + offset, count, endian, offset));
  // Uninitialised on purpose: the bytes past what the read returns are never exposed.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[count ? count : 1]);
  // Taken before the buffer is moved into the Window, after which buffer.get() would be null.
  uint8_t* bytes = buffer.get();
  const size_t got = file_->read_at(offset, bytes, static_cast<size_t>(count));
  // The reader covers `got` bytes, not `count`: if 100 were asked for and 60 came, reads past the
  // 60th fail.
  return Window(std::move(buffer), Reader(bytes, got, endian, offset));
}

bool Source::read_exact(uint64_t offset, void* out, uint64_t count) const {
  if (!contains(offset, count)) return false;
  if (file_ == nullptr) {
    if (count) std::memcpy(out, data_ + offset, count);
    return true;
  }
  return file_->read_at(offset, out, static_cast<size_t>(count)) == count;
}

bool read_through(const Source& source, uint64_t offset, void* out, uint64_t count) {
  return source.read_exact(offset, out, count);
}

}  // namespace QUOR::detail
