#pragma once
// One program header entry.
#include <cstdint>

#include "QUOR/ELF/enums.hpp"

namespace QUOR::ELF {

class Segment {
 public:
  struct Fields {
    uint32_t type = 0;
    uint32_t flags = 0;
    uint64_t offset = 0;
    uint64_t virtual_address = 0;
    uint64_t physical_address = 0;
    uint64_t file_size = 0;
    uint64_t memory_size = 0;
    uint64_t alignment = 0;
  };

  explicit Segment(const Fields& fields) : f_(fields) {}

  SEGMENT_TYPES type() const { return static_cast<SEGMENT_TYPES>(f_.type); }
  /// p_flags: PF_X (1), PF_W (2), PF_R (4).
  uint32_t flags() const { return f_.flags; }
  uint64_t file_offset() const { return f_.offset; }
  uint64_t virtual_address() const { return f_.virtual_address; }
  uint64_t physical_address() const { return f_.physical_address; }
  uint64_t physical_size() const { return f_.file_size; }
  uint64_t virtual_size() const { return f_.memory_size; }
  uint64_t alignment() const { return f_.alignment; }

  /// Whether the file range [p_offset, p_offset + p_filesz) holds `offset`.
  bool file_range_holds(uint64_t offset) const {
    return offset >= f_.offset && offset - f_.offset < f_.file_size;
  }
  /// Whether the file-backed part of the memory image holds `address`.
  bool file_backed_holds(uint64_t address) const {
    return address >= f_.virtual_address && address - f_.virtual_address < f_.file_size;
  }

 private:
  Fields f_;
};

}  // namespace QUOR::ELF
