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
  virtual ~Output() = default;
  /// Writes `size` bytes at byte `offset` of the output; false on failure, which
  /// the output has logged.
  virtual bool write_at(uint64_t offset, const uint8_t* data, size_t size) = 0;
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
