#pragma once
// What every parsed file answers, whatever its format.
#include <cstdint>

#include "QUOR/result.hpp"

namespace QUOR {

enum class FORMATS : uint32_t { UNKNOWN = 0, ELF, PE, MACHO };

enum class ARCHITECTURES : uint32_t {
  UNKNOWN = 0,
  X86,
  X86_64,
  ARM,
  ARM64,
  MIPS,
  PPC,
  PPC64,
  RISCV,
  OTHER,
};

enum class ENDIANNESS : uint32_t { LITTLE = 0, BIG };

class Binary {
 public:
  Binary() = default;
  Binary(const Binary&) = delete;
  Binary& operator=(const Binary&) = delete;
  virtual ~Binary();

  virtual FORMATS format() const = 0;
  virtual ARCHITECTURES architecture() const = 0;
  virtual bool is_64bit() const = 0;
  virtual ENDIANNESS endianness() const = 0;

  /// The address the image prefers to be loaded at: found once, when the file is
  /// parsed, and read without a virtual call (each format says how it is found).
  uint64_t imagebase() const { return imagebase_; }

  /// Maps a file offset to the virtual address it is loaded at. With a non-zero
  /// `slide`, the address is rebased on `slide` in place of the image base.
  virtual result<uint64_t> offset_to_virtual_address(uint64_t offset, uint64_t slide = 0) const = 0;

 protected:
  uint64_t imagebase_ = 0;  // set by the format's parser
};

}  // namespace QUOR
