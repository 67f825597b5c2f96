#pragma once
// A bounds-checked, endian-aware view over untrusted bytes. Every parser reads the
// file through it: a read that does not fit yields nothing instead of touching
// memory outside the buffer. A view of one range of a file (a Window) takes the
// file's offsets: its bytes start at base().
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace QUOR::detail {

enum class Endian { little, big };

class Source;
/// Reads exactly `count` bytes at `offset` of `source` into `out` (common/source.cpp).
bool read_through(const Source& source, uint64_t offset, void* out, uint64_t count);

template <class T>
constexpr T byteswap(T value) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U v = static_cast<U>(value);
  U out = 0;
  for (size_t i = 0; i < sizeof(U); ++i) {
    out = static_cast<U>((out << 8) | (v & 0xFF));
    v = static_cast<U>(v >> 8);
  }
  return static_cast<T>(out);
}

class Reader {
 public:
  Reader() = default;
  Reader(const uint8_t* data, uint64_t size, Endian endian = Endian::little, uint64_t base = 0)
      : data_(data), size_(size), base_(base), resident_base_(base), endian_(endian) {}

  /// A view of the whole of `source`, [0, source.size()), that holds only the bytes
  /// `resident` in memory (a window of it that starts at `resident_base`) and reads the
  /// others from the source when asked: for structures that lie anywhere in the file.
  static Reader paged(const Source& source, uint64_t source_size, const Reader& resident) {
    Reader r(resident.data_, source_size, resident.endian_, 0);
    r.resident_base_ = resident.base_;
    r.resident_size_ = resident.size_;
    r.fallback_ = &source;
    return r;
  }

  /// How many bytes the view holds, from base().
  uint64_t size() const { return size_; }
  /// The offset of the view's first byte.
  uint64_t base() const { return base_; }
  /// The same bytes, taking offsets from `base`.
  Reader rebased(uint64_t base) const { return Reader(data_, resident(), endian_, base); }
  const uint8_t* data() const { return data_; }
  Endian endian() const { return endian_; }
  void set_endian(Endian e) { endian_ = e; }

  /// Whether [offset, offset + count) lies inside the view. Checks for overflow
  /// before it adds.
  bool contains(uint64_t offset, uint64_t count) const {
    if (offset < base_) return false;
    const uint64_t at = offset - base_;
    return at <= size_ && count <= size_ - at;
  }

  /// An integer of type T at `offset`, in the view's byte order.
  template <class T>
  std::optional<T> read(uint64_t offset) const {
    static_assert(std::is_integral_v<T>);
    T value;
    if (!read_bytes(offset, &value, sizeof(T))) return std::nullopt;
    if (sizeof(T) > 1 && endian_ != host_endian()) value = byteswap(value);
    return value;
  }

  /// An integer of `width` bytes (4 or 8), widened to 64 bits; for the fields whose
  /// size depends on the file's class.
  std::optional<uint64_t> read_word(uint64_t offset, unsigned width) const {
    if (width == 8) return read<uint64_t>(offset);
    if (width == 4) {
      auto v = read<uint32_t>(offset);
      if (!v) return std::nullopt;
      return *v;
    }
    if (width == 2) {
      auto v = read<uint16_t>(offset);
      if (!v) return std::nullopt;
      return *v;
    }
    return std::nullopt;
  }

  /// Copies `count` raw bytes at `offset` into `out`.
  bool read_bytes(uint64_t offset, void* out, uint64_t count) const {
    if (!contains(offset, count)) return false;
    if (count == 0) return true;
    if (is_resident(offset, count)) {
      std::memcpy(out, at(offset), count);
      return true;
    }
    return fallback_ != nullptr && read_through(*fallback_, offset, out, count);
  }

  /// A NUL-terminated string at `offset`, at most `max_len` bytes long; nothing when
  /// no NUL comes before the limit or the end of the view.
  std::optional<std::string> read_cstring(uint64_t offset, uint64_t max_len = 4096) const {
    if (!contains(offset, 1)) return std::nullopt;
    const uint64_t left = size_ - (offset - base_);
    const uint64_t limit = left < max_len ? left : max_len;
    if (is_resident(offset, limit)) {
      const uint8_t* start = at(offset);
      const void* nul = std::memchr(start, 0, limit);
      if (!nul) return std::nullopt;
      return std::string(reinterpret_cast<const char*>(start),
                         static_cast<const uint8_t*>(nul) - start);
    }
    // Partly outside the bytes in memory: a piece at a time.
    std::string out;
    char piece[256];
    while (out.size() < limit) {
      const uint64_t n = limit - out.size() < sizeof piece ? limit - out.size() : sizeof piece;
      if (!read_bytes(offset + out.size(), piece, n)) return std::nullopt;
      const void* nul = std::memchr(piece, 0, n);
      if (nul) return out.append(piece, static_cast<const char*>(nul) - piece);
      out.append(piece, n);
    }
    return std::nullopt;
  }

  /// The sub-view [offset, offset + count), taking offsets from its own start, or
  /// nothing when it does not fit.
  std::optional<Reader> slice(uint64_t offset, uint64_t count) const {
    if (!contains(offset, count) || !is_resident(offset, count)) return std::nullopt;
    return Reader(at(offset), count, endian_);
  }

  static constexpr Endian host_endian() {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return Endian::big;
#else
    return Endian::little;
#endif
  }

 private:
  uint64_t resident() const { return fallback_ ? resident_size_ : size_; }
  // Whether [offset, offset + count), inside the view, is in memory.
  bool is_resident(uint64_t offset, uint64_t count) const {
    if (fallback_ == nullptr) return true;
    return offset >= resident_base_ && offset - resident_base_ <= resident_size_ &&
           count <= resident_size_ - (offset - resident_base_);
  }
  // Only after is_resident(offset, ...) held.
  const uint8_t* at(uint64_t offset) const { return data_ + (offset - resident_base_); }

  const uint8_t* data_ = nullptr;  // the bytes in memory, from resident_base_
  uint64_t size_ = 0;
  uint64_t base_ = 0;
  uint64_t resident_base_ = 0;
  uint64_t resident_size_ = 0;        // only for a paged view
  const Source* fallback_ = nullptr;  // where a paged view reads the rest
  Endian endian_ = Endian::little;
};

/// Caps a count read from a file by what the remaining bytes can hold, so that a
/// hostile count never sizes an allocation.
inline uint64_t cap_count(uint64_t count, uint64_t remaining_bytes, uint64_t entry_size) {
  if (entry_size == 0) return 0;
  uint64_t fits = remaining_bytes / entry_size;
  return count < fits ? count : fits;
}

}  // namespace QUOR::detail
