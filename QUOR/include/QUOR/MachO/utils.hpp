#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace QUOR::MachO {

/// Fat files hold fewer architectures than this; a Java class file, which shares the
/// 0xCAFEBABE magic, has its version (45 and up) where the count would be.
constexpr uint32_t MAX_FAT_ARCHITECTURES = 45;

/// True for a thin Mach-O file (32 or 64 bits, either byte order) and for a fat file.
bool is_macho(const std::string& path);
bool is_macho(const std::vector<uint8_t>& data);

/// True only for a fat file (32- or 64-bit fat header).
bool is_fat(const std::string& path);
bool is_fat(const std::vector<uint8_t>& data);

}  // namespace QUOR::MachO
