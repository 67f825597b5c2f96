#pragma once
#include <cstdint>

#include "QUOR/Binary.hpp"

namespace QUOR::MachO {

/// The mach_header of one slice. Fields keep their raw 32-bit values, so a value
/// that no enumerator names is still reported as it is in the file.
class Header {
 public:
  /// The first four bytes of a thin file, read as a little-endian word: the CIGAM
  /// forms are the big-endian files.
  enum class MAGIC : uint32_t {
    MAGIC = 0xFEEDFACE,
    CIGAM = 0xCEFAEDFE,
    MAGIC_64 = 0xFEEDFACF,
    CIGAM_64 = 0xCFFAEDFE,
  };

  /// Every CPU type of the format (mach/machine.h). Names: see to_string().
  enum class CPU_TYPE : uint32_t {
    ANY = 0xFFFFFFFF,
    VAX = 1,
    MC680X0 = 6,
    X86 = 7,  // also known as I386
    X86_64 = 0x01000007,
    MC98000 = 10,
    HPPA = 11,
    ARM = 12,
    ARM64 = 0x0100000C,
    ARM64_32 = 0x0200000C,
    MC88000 = 13,
    SPARC = 14,
    I860 = 15,
    POWERPC = 18,
    POWERPC64 = 0x01000012,
  };

  /// Every file type of the format (mach-o/loader.h). Names: see to_string().
  enum class FILE_TYPE : uint32_t {
    OBJECT = 0x1,
    EXECUTE = 0x2,
    FVMLIB = 0x3,
    CORE = 0x4,
    PRELOAD = 0x5,
    DYLIB = 0x6,
    DYLINKER = 0x7,
    BUNDLE = 0x8,
    DYLIB_STUB = 0x9,
    DSYM = 0xA,
    KEXT_BUNDLE = 0xB,
    FILESET = 0xC,
    GPU_EXECUTE = 0xD,
    GPU_DYLIB = 0xE,
  };

  /// Size in bytes of the header itself, before the load commands.
  static constexpr uint32_t SIZE_32 = 28;
  static constexpr uint32_t SIZE_64 = 32;

  Header() = default;

  MAGIC magic() const { return magic_; }
  CPU_TYPE cpu_type() const { return static_cast<CPU_TYPE>(cpu_type_); }
  /// The raw 32 bits, capability bits (the top byte) included.
  uint32_t cpu_subtype() const { return cpu_subtype_; }
  FILE_TYPE file_type() const { return static_cast<FILE_TYPE>(file_type_); }
  uint32_t nb_cmds() const { return nb_cmds_; }
  uint32_t sizeof_cmds() const { return sizeof_cmds_; }
  uint32_t flags() const { return flags_; }
  /// The 64-bit header's trailing word; 0 for a 32-bit header.
  uint32_t reserved() const { return reserved_; }

  bool is_64bit() const { return magic_ == MAGIC::MAGIC_64 || magic_ == MAGIC::CIGAM_64; }
  ENDIANNESS endianness() const {
    return magic_ == MAGIC::CIGAM || magic_ == MAGIC::CIGAM_64 ? ENDIANNESS::BIG
                                                               : ENDIANNESS::LITTLE;
  }
  uint32_t size() const { return is_64bit() ? SIZE_64 : SIZE_32; }

 private:
  friend class BinaryParser;

  MAGIC magic_ = MAGIC::MAGIC_64;
  uint32_t cpu_type_ = 0;
  uint32_t cpu_subtype_ = 0;
  uint32_t file_type_ = 0;
  uint32_t nb_cmds_ = 0;
  uint32_t sizeof_cmds_ = 0;
  uint32_t flags_ = 0;
  uint32_t reserved_ = 0;
};

}  // namespace QUOR::MachO
