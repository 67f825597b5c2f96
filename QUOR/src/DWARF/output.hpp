#pragma once
// Where an encoded debug file goes: the file being replaced (AtomicFile), or memory
// (the fuzz target, tests).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "DWARF/owned_bytes.hpp"

namespace QUOR::dwarf::detail {

class Output {
 public:
  virtual ~Output();  // rtti_anchors.cpp
  /// Writes `size` bytes at byte `offset` of the output; false on failure, which
  /// the output has logged.
  virtual bool write_at(uint64_t offset, const uint8_t* data, size_t size) = 0;
  /// As write_at(), with the bytes of `bytes`, whose buffer the output takes: the
  /// caller keeps nothing that points into it. Writes of either kind reach the
  /// output in the order made.
  virtual bool write_owned(uint64_t offset, OwnedBytes bytes) {
    const bool written = write_at(offset, bytes.data.get(), bytes.size);
    spare_ = std::move(bytes);
    return written;
  }
  /// A buffer the output has written and needs no more, of room for at least
  /// `at_least` bytes, for the caller to fill again; an empty one (no data) when
  /// none is free yet. Its memory is faulted in already, where new memory would
  /// first have to be.
  /// The caller is to hand over buffers of `size` bytes and take them back through
  /// reuse(): the output may make one ready, its memory faulted in, off the
  /// caller's thread.
  virtual void prepare(size_t size) { (void)size; }
  virtual OwnedBytes reuse(size_t at_least) {
    if (spare_.capacity < at_least) return {};
    return std::move(spare_);
  }

 private:
  OwnedBytes spare_;  // the last buffer written, where writes are made in place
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
