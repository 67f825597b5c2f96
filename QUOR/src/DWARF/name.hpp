#pragma once
// The name of a model node, in 16 bytes: a model holds a few names per function
// and millions of functions, and the encoder reads every one of them at each
// write, so a name takes half the room of a std::string. Up to 15 bytes are kept
// inline (most names: "function_123456", "argc"); a longer one on the heap.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace QUOR::dwarf::detail {

class Name {
 public:
  Name() = default;
  explicit Name(std::string_view text) {
    if (text.size() <= kInline) {
      std::memcpy(bytes_, text.data(), text.size());
      bytes_[kInline] = static_cast<char>(text.size());
      return;
    }
    char* heap = new char[text.size()];
    std::memcpy(heap, text.data(), text.size());
    std::memcpy(bytes_, &heap, sizeof heap);
    for (size_t i = 0; i < kSizeBytes; ++i) {  // the size in bytes 8-14, low byte first
      bytes_[sizeof heap + i] = static_cast<char>(text.size() >> (8 * i));
    }
    bytes_[kInline] = kOnHeap;
  }
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  Name(Name&& other) noexcept { take(other); }
  Name& operator=(Name&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~Name() { release(); }

  std::string_view view() const {
    if (bytes_[kInline] != kOnHeap) {
      return {bytes_, static_cast<size_t>(static_cast<unsigned char>(bytes_[kInline]))};
    }
    size_t size = 0;
    for (size_t i = 0; i < kSizeBytes; ++i) {
      size |= static_cast<size_t>(static_cast<unsigned char>(bytes_[sizeof(char*) + i])) << (8 * i);
    }
    return {heap(), size};
  }
  std::string str() const { return std::string(view()); }
  bool empty() const { return bytes_[kInline] == 0; }

 private:
  static constexpr size_t kInline = 15;  // bytes_[15]: the length, or kOnHeap
  static constexpr size_t kSizeBytes = 7;
  static constexpr char kOnHeap = static_cast<char>(0xff);
  static_assert(sizeof(char*) + kSizeBytes <= kInline, "a heap name's pointer and size fit");

  const char* heap() const {
    const char* pointer;
    std::memcpy(&pointer, bytes_, sizeof pointer);
    return pointer;
  }
  void take(Name& other) {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kInline] = 0;  // its heap bytes, if any, are ours now
  }
  void release() {
    if (bytes_[kInline] == kOnHeap) delete[] heap();
    bytes_[kInline] = 0;
  }

  // The text inline, or a pointer to it on the heap and its size; the last byte
  // says which.
  char bytes_[kInline + 1] = {};
};

}  // namespace QUOR::dwarf::detail
