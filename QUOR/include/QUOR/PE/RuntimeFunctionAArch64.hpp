#pragma once
#include <cstdint>

#include "QUOR/PE/ExceptionInfo.hpp"

namespace QUOR::PE {

/// An ARM64 .pdata entry. Flag 0 entries are unwind_aarch64::UnpackedFunction, flags 1
/// and 2 unwind_aarch64::PackedFunction; an entry with the reserved flag 3 is kept as a
/// plain RuntimeFunctionAArch64 of length 0.
class RuntimeFunctionAArch64 : public ExceptionInfo {
 public:
  enum class PACKED_FLAGS : uint8_t {
    UNPACKED = 0,
    PACKED = 1,
    /// Packed data of a fragment without prologue and epilogue.
    PACKED_FRAGMENT = 2,
    RESERVED = 3,
  };

  RuntimeFunctionAArch64(uint32_t rva, uint32_t offset, uint32_t length, PACKED_FLAGS flag)
      : ExceptionInfo(ARCH::ARM64, rva, offset), length_(length), flag_(flag) {}

  /// The function's length, in bytes.
  uint32_t length() const { return length_; }
  PACKED_FLAGS flag() const { return flag_; }

 protected:
  uint32_t length_;

 private:
  PACKED_FLAGS flag_;
};

}  // namespace QUOR::PE
