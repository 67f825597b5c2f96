#pragma once
#include <cstddef>
#include <cstdint>

namespace QUOR {

// Relocations are kept by the million, side by side: packed to 2 bytes, a record holds
// its fields and no padding (an address is read unaligned, which costs a getter
// nothing measurable), and a list of them is that much less memory to fault in and
// fill. Still 2-aligned, so that a borrower can tag its address in the low bit.
#pragma pack(push, 2)

/// A place in the image that the loader patches. A plain record: a binary keeps its
/// relocations by value, side by side, and hands out references to them.
class Relocation {
 public:
  Relocation() = default;
  Relocation(uint64_t address, size_t size)
      : address_(address), size_(static_cast<uint8_t>(size)) {}

  /// Address of the patched field.
  uint64_t address() const { return address_; }
  /// Width of the patched field, in bits.
  size_t size() const { return size_; }

 protected:
  uint64_t address_ = 0;
  uint8_t size_ = 0;  // bits: no field is wider than 128; a format's own fields follow
};

#pragma pack(pop)

}  // namespace QUOR
