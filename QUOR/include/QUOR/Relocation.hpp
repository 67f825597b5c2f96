#pragma once
#include <cstddef>
#include <cstdint>

namespace QUOR {

/// A place in the image that the loader patches.
class Relocation {
 public:
  Relocation() = default;
  Relocation(uint64_t address, size_t size) : address_(address), size_(size) {}
  virtual ~Relocation();

  /// Address of the patched field.
  virtual uint64_t address() const { return address_; }
  /// Width of the patched field, in bits.
  virtual size_t size() const { return size_; }

 protected:
  uint64_t address_ = 0;
  size_t size_ = 0;
};

}  // namespace QUOR
