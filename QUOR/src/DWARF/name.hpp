#pragma once
// The name of a model node, in 16 bytes: a model holds a few names per function
// and millions of functions, and the encoder reads every one of them at each
// write, so a name takes half the room of a std::string. Up to 15 bytes are kept
// inline (most names: "function_123456", "argc"); a longer one points into its
// unit's NameStore. A unit never forgets a name, so a Name owns nothing: it is
// copied as bytes and needs no destructor.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QUOR::dwarf::detail {

/// The bytes of a unit's long names, in blocks that never move, freed with the unit.
class NameStore {
 public:
  std::string_view keep(std::string_view text) {
    if (text.size() > left_) {
      const size_t size = text.size() > kBlock ? text.size() : kBlock;
      blocks_.push_back(std::make_unique<char[]>(size));
      next_ = blocks_.back().get();
      left_ = size;
    }
    std::memcpy(next_, text.data(), text.size());
    const std::string_view kept(next_, text.size());
    next_ += text.size();
    left_ -= text.size();
    return kept;
  }

 private:
  static constexpr size_t kBlock = size_t{64} << 10;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

class Name {
 public:
  Name() = default;
  /// `text` itself when it fits inline, else the copy that `store` keeps.
  Name(std::string_view text, NameStore& store) {
    if (text.size() <= kInline) {
      std::memcpy(bytes_, text.data(), text.size());
      bytes_[kInline] = static_cast<char>(text.size());
      return;
    }
    const char* kept = store.keep(text).data();
    std::memcpy(bytes_, &kept, sizeof kept);
    for (size_t i = 0; i < kSizeBytes; ++i) {  // the size in bytes 8-14, low byte first
      bytes_[sizeof kept + i] = static_cast<char>(text.size() >> (8 * i));
    }
    bytes_[kInline] = kStored;
  }

  std::string_view view() const {
    if (bytes_[kInline] != kStored) {
      return {bytes_, static_cast<size_t>(static_cast<unsigned char>(bytes_[kInline]))};
    }
    const char* stored;
    std::memcpy(&stored, bytes_, sizeof stored);
    size_t size = 0;
    for (size_t i = 0; i < kSizeBytes; ++i) {
      size |= static_cast<size_t>(static_cast<unsigned char>(bytes_[sizeof stored + i])) << (8 * i);
    }
    return {stored, size};
  }
  std::string str() const { return std::string(view()); }
  bool empty() const { return bytes_[kInline] == 0; }

 private:
  static constexpr size_t kInline = 15;  // bytes_[15]: the length, or kStored
  static constexpr size_t kSizeBytes = 7;
  static constexpr char kStored = static_cast<char>(0xff);
  static_assert(sizeof(char*) + kSizeBytes <= kInline, "a stored name's pointer and size fit");

  // The text inline, or a pointer to it in the store and its size; the last byte
  // says which.
  char bytes_[kInline + 1] = {};
};

static_assert(sizeof(Name) == 16);

}  // namespace QUOR::dwarf::detail
