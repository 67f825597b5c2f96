#pragma once
// Appends fixed-width integers in a chosen byte order, and LEB128 numbers, to a
// growing buffer: the output side of what common/reader.hpp reads.
//
// The encoder appends a few bytes at a time, millions of times; the buffer is its
// own (not a std::vector) so that an append within capacity is a store and an
// add, with no zero-filling and no call.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "DWARF/owned_bytes.hpp"
#include "common/bulk_memory.hpp"

namespace QUOR::dwarf::detail {

/// Appends `v` as ULEB128 to any container of bytes (a buffer, a DIE's shape).
template <class Bytes>
void append_uleb(Bytes& out, uint64_t v) {
  do {
    uint8_t byte = v & 0x7f;
    v >>= 7;
    out.push_back(static_cast<typename Bytes::value_type>(byte | (v ? 0x80 : 0)));
  } while (v);
}

/// Appends to room made beforehand: no capacity check per value. A writer makes
/// room once for a bounded run of values (a DIE, a list of ranges) and takes a
/// cursor; the cursor's position stays in a register where a member would be
/// reloaded after every byte stored. fixed() stores 8 bytes whatever its width, so
/// the room holds 8 bytes more than the values.
class Cursor {
 public:
  Cursor(uint8_t* at, bool big_endian) : at_(at), big_endian_(big_endian) {}

  uint8_t* at() const { return at_; }
  bool big_endian() const { return big_endian_; }

  void u8(uint8_t v) { *at_++ = v; }
  void u32(uint32_t v) { fixed(v, 4); }
  void fixed(uint64_t v, unsigned width) {
    const uint64_t in_order = big_endian_ ? to_big(v << (64 - 8 * width)) : to_little(v);
    std::memcpy(at_, &in_order, 8);
    at_ += width;
  }
  void uleb(uint64_t v) {
    while (v >= 0x80) {
      *at_++ = static_cast<uint8_t>(v | 0x80);
      v >>= 7;
    }
    *at_++ = static_cast<uint8_t>(v);
  }
  void sleb(int64_t v) {
    bool more = true;
    while (more) {
      uint8_t byte = static_cast<uint8_t>(v & 0x7f);
      v >>= 7;  // arithmetic shift: the sign is kept
      more = !((v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40)));
      *at_++ = static_cast<uint8_t>(byte | (more ? 0x80 : 0));
    }
  }
  /// `count` (at most 3) bytes of `text` and a NUL, stored as one word.
  void short_cstring(const char* text, size_t count) {
    uint8_t word[4] = {0, 0, 0, 0};
    if (count > 0) word[0] = static_cast<uint8_t>(text[0]);
    if (count > 1) word[1] = static_cast<uint8_t>(text[1]);
    if (count > 2) word[2] = static_cast<uint8_t>(text[2]);
    std::memcpy(at_, word, 4);
    at_ += count + 1;
  }

 private:
  /// `v` as eight bytes in memory read as big- or little-endian.
  static constexpr bool kHostIsBig = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  static uint64_t to_big(uint64_t v) { return kHostIsBig ? v : __builtin_bswap64(v); }
  static uint64_t to_little(uint64_t v) { return kHostIsBig ? __builtin_bswap64(v) : v; }

  uint8_t* at_;
  bool big_endian_;
};

class ByteWriter {
 public:
  using value_type = uint8_t;

  explicit ByteWriter(bool big_endian) : big_endian_(big_endian) {}

  const uint8_t* data() const { return data_.get(); }
  uint64_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  /// Hands over the buffer with its bytes, leaving this writer empty, without room.
  OwnedBytes release() {
    OwnedBytes bytes{std::move(data_), size_, capacity_};
    size_ = 0;
    capacity_ = 0;
    return bytes;
  }
  /// Takes the buffer of `bytes` as room to append to, where it is larger than the
  /// room this writer has: its own bytes are dropped, this writer's moved into it.
  void adopt(OwnedBytes bytes) {
    if (bytes.data && bytes.capacity > capacity_) {
      if (size_ != 0) std::memcpy(bytes.data.get(), data_.get(), size_);
      data_ = std::move(bytes.data);
      capacity_ = bytes.capacity;
    }
  }
  void clear() { size_ = 0; }
  void reserve(size_t capacity) {
    if (capacity > capacity_) grow_to(capacity);
  }
  /// A cursor at the end with room for `room` bytes; what it appends counts once
  /// taken back with end_at().
  Cursor cursor(size_t room) {
    if (capacity_ - size_ < room) grow_to(size_ + room);
    return Cursor(data_.get() + size_, big_endian_);
  }
  /// Ends the bytes where `cursor` (of cursor(), within its room) stands.
  void end_at(const Cursor& cursor) { size_ = static_cast<size_t>(cursor.at() - data_.get()); }
  /// A copy of the bytes.
  std::vector<uint8_t> to_vector() const { return {data(), data() + size_}; }

  void push_back(uint8_t v) {
    if (size_ == capacity_) grow_to(size_ + 1);
    data_[size_++] = v;
  }
  void u8(uint8_t v) { push_back(v); }
  void u16(uint16_t v) { fixed(v, 2); }
  void u32(uint32_t v) { fixed(v, 4); }
  void u64(uint64_t v) { fixed(v, 8); }
  /// A value `width` bytes wide (1 to 8), the low bytes of `v`. All eight bytes are
  /// stored at once and the size moves by `width`: one store, whatever the width.
  void fixed(uint64_t v, unsigned width) {
    put<8>([&](Cursor& c) { c.fixed(v, width); });
  }
  void uleb(uint64_t v) {
    if (v < 0x80) return push_back(static_cast<uint8_t>(v));
    put<10>([&](Cursor& c) { c.uleb(v); });
  }
  void sleb(int64_t v) {
    put<10>([&](Cursor& c) { c.sleb(v); });
  }
  void cstring(std::string_view s) {
    uint8_t* out = extend(s.size() + 1);
    copy(out, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    out[s.size()] = 0;
  }
  void append(const uint8_t* bytes, size_t count) { copy(extend(count), bytes, count); }
  void append(const ByteWriter& other) { append(other.data(), other.size()); }
  void zeros(size_t count) {
    if (count != 0) std::memset(extend(count), 0, count);
  }
  void pad_to(uint64_t alignment) {
    while (size_ % alignment) push_back(0);
  }
  /// Makes room for `count` bytes at `at`, moving what follows it.
  void open_gap(uint64_t at, size_t count) {
    extend(count);
    std::memmove(data_.get() + at + count, data_.get() + at, size_ - count - at);
  }
  uint8_t& operator[](uint64_t at) { return data_[at]; }
  /// Overwrites `width` bytes at `at` (already written) with `v`.
  void patch(uint64_t at, uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) data_[at + i] = byte_of(v, i, width);
  }

 private:
  /// One value of at most kRoom bytes, appended through a cursor.
  template <size_t kRoom, class Append>
  void put(Append&& append) {
    Cursor c = cursor(kRoom);
    append(c);
    end_at(c);
  }
  /// Byte `i` of the `width`-byte form of `v`, in the writer's byte order.
  uint8_t byte_of(uint64_t v, unsigned i, unsigned width) const {
    return static_cast<uint8_t>(v >> (big_endian_ ? 8 * (width - 1 - i) : 8 * i));
  }
  /// Copies `count` bytes: the few bytes of a name or an expression without a
  /// call, longer runs with memcpy.
  static void copy(uint8_t* out, const uint8_t* in, size_t count) {
    if (count >= 8 && count <= 16) {  // two words that may overlap
      uint64_t first, last;
      std::memcpy(&first, in, 8);
      std::memcpy(&last, in + count - 8, 8);
      std::memcpy(out, &first, 8);
      std::memcpy(out + count - 8, &last, 8);
    } else if (count > 16) {
      std::memcpy(out, in, count);
    } else {
      for (size_t i = 0; i < count; ++i) out[i] = in[i];
    }
  }
  /// Room for `count` more bytes; returns where they go.
  uint8_t* extend(size_t count) {
    if (capacity_ - size_ < count) grow_to(size_ + count);
    uint8_t* out = data_.get() + size_;
    size_ += count;
    return out;
  }
  void grow_to(size_t needed) {
    size_t capacity = capacity_ < 64 ? 64 : capacity_;
    while (capacity < needed) capacity *= 2;
    QUOR::detail::memory::BulkBuffer bigger = QUOR::detail::memory::allocate_bulk(capacity);
    if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }

  bool big_endian_;
  QUOR::detail::memory::BulkBuffer data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace QUOR::dwarf::detail
