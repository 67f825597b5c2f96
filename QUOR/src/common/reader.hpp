#pragma once
// A bounds-checked, endian-aware view over untrusted bytes. Every parser reads the
// file through it: a read that does not fit yields nothing instead of touching
// memory outside the buffer.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace QUOR::detail {

enum class Endian { little, big };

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
  Reader(const uint8_t* data, uint64_t size, Endian endian = Endian::little)
      : data_(data), size_(size), endian_(endian) {}

  uint64_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  Endian endian() const { return endian_; }
  void set_endian(Endian e) { endian_ = e; }

  /// Whether [offset, offset + count) lies inside the view. Checks for overflow
  /// before it adds.
  bool contains(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  /// An integer of type T at `offset`, in the view's byte order.
  template <class T>
  std::optional<T> read(uint64_t offset) const {
    static_assert(std::is_integral_v<T>);
    if (!contains(offset, sizeof(T))) return std::nullopt;
    T value;
    std::memcpy(&value, data_ + offset, sizeof(T));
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
    if (count) std::memcpy(out, data_ + offset, count);
    return true;
  }

  /// A NUL-terminated string at `offset`, at most `max_len` bytes long; nothing when
  /// no NUL comes before the limit or the end of the view.
  std::optional<std::string> read_cstring(uint64_t offset, uint64_t max_len = 4096) const {
    if (offset >= size_) return std::nullopt;
    uint64_t limit = size_ - offset < max_len ? size_ - offset : max_len;
    const void* nul = std::memchr(data_ + offset, 0, limit);
    if (!nul) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data_ + offset),
                       static_cast<const uint8_t*>(nul) - (data_ + offset));
  }

  /// The sub-view [offset, offset + count), or nothing when it does not fit.
  std::optional<Reader> slice(uint64_t offset, uint64_t count) const {
    if (!contains(offset, count)) return std::nullopt;
    return Reader(data_ + offset, count, endian_);
  }

  static constexpr Endian host_endian() {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return Endian::big;
#else
    return Endian::little;
#endif
  }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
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
