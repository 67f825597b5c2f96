#pragma once
// Where an encoded debug file goes: the file being replaced (AtomicFile), or memory
// (the fuzz target, tests).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace QUOR::dwarf::detail {

class Output {
 public:
  virtual ~Output();  // rtti_anchors.cpp
  /// Writes `size` bytes at byte `offset` of the output; false on failure, which
  /// the output has logged.
  virtual bool write_at(uint64_t offset, const uint8_t* data, size_t size) = 0;
  /// As write_at(), but the output may read `data` after returning: the bytes stay
  /// as they are, and in memory, until settle() returns. Writes of either kind reach
  /// the output in the order made.
  virtual bool lend_at(uint64_t offset, const uint8_t* data, size_t size) {
    return write_at(offset, data, size);
  }
  /// Waits until the output reads no lent bytes any more; false on failure.
  virtual bool settle() { return true; }
};

class MemoryOutput final : public Output {
 public:
  bool write_at(uint64_t offset, const uint8_t* data, size_t size) override {
    if (offset + size > bytes.size()) bytes.resize(offset + size);
    if (size != 0) std::memcpy(bytes.data() + offset, data, size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace QUOR::dwarf::detail
