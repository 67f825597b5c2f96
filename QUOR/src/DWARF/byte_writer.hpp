#pragma once
// Appends fixed-width integers in a chosen byte order, and LEB128 numbers, to a
// growing buffer: the output side of what common/reader.hpp reads.
#include <cstdint>
#include <string_view>
#include <vector>

namespace QUOR::dwarf::detail {

class ByteWriter {
 public:
  explicit ByteWriter(bool big_endian) : big_endian_(big_endian) {}

  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t size() const { return bytes_.size(); }

  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v) { fixed(v, 2); }
  void u32(uint32_t v) { fixed(v, 4); }
  void u64(uint64_t v) { fixed(v, 8); }
  /// A value `width` bytes wide (1 to 8), the low bytes of `v`.
  void fixed(uint64_t v, unsigned width) {
    bytes_.resize(bytes_.size() + width);
    patch(bytes_.size() - width, v, width);
  }
  void uleb(uint64_t v) {
    do {
      uint8_t byte = v & 0x7f;
      v >>= 7;
      bytes_.push_back(static_cast<uint8_t>(byte | (v ? 0x80 : 0)));
    } while (v);
  }
  void sleb(int64_t v) {
    bool more = true;
    while (more) {
      uint8_t byte = static_cast<uint8_t>(v & 0x7f);
      v >>= 7;  // arithmetic shift: the sign is kept
      more = !((v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40)));
      bytes_.push_back(static_cast<uint8_t>(byte | (more ? 0x80 : 0)));
    }
  }
  void cstring(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
  void append(const std::vector<uint8_t>& other) {
    bytes_.insert(bytes_.end(), other.begin(), other.end());
  }
  void pad_to(uint64_t alignment) {
    while (bytes_.size() % alignment) bytes_.push_back(0);
  }
  /// Overwrites `width` bytes at `at` (already written) with `v`.
  void patch(uint64_t at, uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) {
      unsigned shift = big_endian_ ? 8 * (width - 1 - i) : 8 * i;
      bytes_[at + i] = static_cast<uint8_t>(v >> shift);
    }
  }

 private:
  bool big_endian_;
  std::vector<uint8_t> bytes_;
};

/// The size of `v` as ULEB128, for expression lengths.
inline unsigned uleb_size(uint64_t v) {
  unsigned n = 1;
  while (v >>= 7) ++n;
  return n;
}

}  // namespace QUOR::dwarf::detail
