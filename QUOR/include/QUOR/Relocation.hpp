#pragma once
#include <cstddef>
#include <cstdint>

namespace QUOR {

/// A place in the image that the loader patches. A plain record: a binary keeps its
/// relocations by value, side by side, and hands out references to them.
class Relocation {
 public:
  Relocation() = default;
  Relocation(uint64_t address, size_t size)
      : address_(address), size_(static_cast<uint32_t>(size)) {}

  /// Address of the patched field.
  uint64_t address() const { return address_; }
  /// Width of the patched field, in bits.
  size_t size() const { return size_; }

 protected:
  uint64_t address_ = 0;
  uint32_t size_ = 0;  // bits; a format's own fields may share the rest of the word
};

}  // namespace QUOR
