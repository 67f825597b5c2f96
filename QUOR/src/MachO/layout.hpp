#pragma once
// On-disk layout of the Mach-O and fat structures this library reads
// (mach-o/loader.h, mach-o/fat.h), and the magic test every entry point shares.
#include <cstdint>

#include "QUOR/MachO/Header.hpp"
#include "QUOR/MachO/utils.hpp"
#include "common/reader.hpp"

namespace QUOR::MachO::layout {

// fat_header: magic and nfat_arch, always big-endian.
constexpr uint32_t FAT_MAGIC = 0xCAFEBABE;
constexpr uint32_t FAT_MAGIC_64 = 0xCAFEBABF;
constexpr uint64_t FAT_HEADER_SIZE = 8;
// fat_arch: cputype, cpusubtype, offset, size, align (32-bit fields).
constexpr uint64_t FAT_ARCH_SIZE = 20;
// fat_arch_64: cputype, cpusubtype, offset and size (64-bit), align, reserved.
constexpr uint64_t FAT_ARCH_64_SIZE = 32;

// load_command: cmd, cmdsize.
constexpr uint32_t LOAD_COMMAND_SIZE = 8;
// segment_command(_64) and section(_64).
constexpr uint32_t SEGMENT_COMMAND_SIZE = 56;
constexpr uint32_t SEGMENT_COMMAND_64_SIZE = 72;
constexpr uint32_t SECTION_SIZE = 68;
constexpr uint32_t SECTION_64_SIZE = 80;
constexpr uint64_t NAME_SIZE = 16;

enum class Kind { none, thin, fat32, fat64 };

/// What the first eight bytes say the file is.
inline Kind identify(const detail::Reader& file) {
  detail::Reader be(file.data(), file.size(), detail::Endian::big);
  auto magic = be.read<uint32_t>(0);
  if (!magic) return Kind::none;
  if (*magic == FAT_MAGIC || *magic == FAT_MAGIC_64) {
    auto count = be.read<uint32_t>(4);
    if (!count || *count == 0 || *count >= MAX_FAT_ARCHITECTURES) return Kind::none;
    return *magic == FAT_MAGIC ? Kind::fat32 : Kind::fat64;
  }
  // The thin magics are named as a little-endian read sees them.
  switch (static_cast<Header::MAGIC>(detail::byteswap(*magic))) {
    case Header::MAGIC::MAGIC:
    case Header::MAGIC::CIGAM:
    case Header::MAGIC::MAGIC_64:
    case Header::MAGIC::CIGAM_64: return Kind::thin;
  }
  return Kind::none;
}

}  // namespace QUOR::MachO::layout
