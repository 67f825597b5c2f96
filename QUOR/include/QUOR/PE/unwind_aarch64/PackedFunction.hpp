#pragma once
#include <cstdint>

#include "QUOR/PE/RuntimeFunctionAArch64.hpp"

namespace QUOR::PE::unwind_aarch64 {

/// An entry whose unwind data is packed into its second word (flags 1 and 2).
class PackedFunction : public RuntimeFunctionAArch64 {
 public:
  /// `word` is the entry's second word, flag included.
  PackedFunction(uint32_t rva, uint32_t offset, uint32_t word)
      : RuntimeFunctionAArch64(FORM::ARM64_PACKED, rva, offset, word, ((word >> 2) & 0x7ff) * 4) {}

  /// Saved FP registers (d8 onwards), as encoded: RegF + 1 registers when non-zero.
  uint8_t reg_F() const { return (word1_ >> 13) & 0x7; }
  /// Saved non-volatile integer registers (x19 onwards).
  uint8_t reg_I() const { return (word1_ >> 16) & 0xf; }
  /// Whether the parameter registers are homed.
  uint8_t H() const { return (word1_ >> 20) & 0x1; }
  /// The frame chaining kind (CR).
  uint8_t CR() const { return (word1_ >> 21) & 0x3; }
  /// The stack frame size, in bytes.
  uint32_t frame_size() const { return ((word1_ >> 23) & 0x1ff) * 16; }
};

}  // namespace QUOR::PE::unwind_aarch64
