#pragma once
#include <cstdint>

#include "QUOR/PE/ExceptionInfo.hpp"

namespace QUOR::PE {

/// An ARM64 .pdata entry. Flag 0 entries are unwind_aarch64::UnpackedFunction, flags 1
/// and 2 unwind_aarch64::PackedFunction; an entry with the reserved flag 3 is kept as a
/// plain RuntimeFunctionAArch64 of length 0. It keeps the entry's second word (whose
/// low two bits are the flag) and the function length its form derives.
class RuntimeFunctionAArch64 : public ExceptionInfo {
 public:
  enum class PACKED_FLAGS : uint8_t {
    UNPACKED = 0,
    PACKED = 1,
    /// Packed data of a fragment without prologue and epilogue.
    PACKED_FRAGMENT = 2,
    RESERVED = 3,
  };

  /// An entry with the reserved flag; `word` is its second word.
  RuntimeFunctionAArch64(uint32_t rva, uint32_t offset, uint32_t word)
      : ExceptionInfo(FORM::ARM64_RESERVED, rva, offset, word, 0) {}

  /// The function's length, in bytes.
  uint32_t length() const { return word2_; }
  PACKED_FLAGS flag() const { return static_cast<PACKED_FLAGS>(word1_ & 3); }

 protected:
  RuntimeFunctionAArch64(FORM form, uint32_t rva, uint32_t offset, uint32_t word, uint32_t length)
      : ExceptionInfo(form, rva, offset, word, length) {}
};

}  // namespace QUOR::PE
