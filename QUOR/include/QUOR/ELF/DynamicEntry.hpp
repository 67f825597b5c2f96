#pragma once
// One entry of the dynamic table (PT_DYNAMIC, or the SHT_DYNAMIC section when the
// file has no such segment).
#include <cstdint>

#include "QUOR/ELF/enums.hpp"

namespace QUOR::ELF {

class DynamicEntry {
 public:
  DynamicEntry(uint64_t tag, uint64_t value) : tag_(tag), value_(value) {}

  DYNAMIC_TAGS tag() const { return static_cast<DYNAMIC_TAGS>(tag_); }
  /// d_val or d_ptr, as the tag decides.
  uint64_t value() const { return value_; }

 private:
  uint64_t tag_;
  uint64_t value_;
};

}  // namespace QUOR::ELF
