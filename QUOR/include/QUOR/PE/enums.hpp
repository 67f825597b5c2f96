#pragma once
// Numbers of the PE format that the object model hands out.
#include <cstdint>

namespace QUOR::PE {

/// PE32 or PE32+, from the optional header's magic.
enum class PE_TYPE : uint16_t { PE32 = 0x10b, PE32_PLUS = 0x20b };

/// The COFF header's Machine field (the values this library tells apart).
enum class MACHINE_TYPES : uint16_t {
  UNKNOWN = 0x0,
  I386 = 0x14c,
  ARM = 0x1c0,
  THUMB = 0x1c2,
  ARMNT = 0x1c4,
  AMD64 = 0x8664,
  ARM64 = 0xaa64,
  ARM64EC = 0xa641,
  ARM64X = 0xa64e,
};

/// ARM64 and its hybrid forms (ARM64EC, ARM64X) share the ARM64 unwind and CHPE formats.
inline bool is_arm64_family(uint16_t machine) {
  return machine == static_cast<uint16_t>(MACHINE_TYPES::ARM64) ||
         machine == static_cast<uint16_t>(MACHINE_TYPES::ARM64EC) ||
         machine == static_cast<uint16_t>(MACHINE_TYPES::ARM64X);
}

}  // namespace QUOR::PE
