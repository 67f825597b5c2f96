#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace QUOR::ELF {

/// True when the file starts with the ELF magic and a valid class and data encoding.
/// False for anything else, a missing or unreadable file included.
bool is_elf(const std::string& path);
/// The same test on bytes.
bool is_elf(const std::vector<uint8_t>& data);

}  // namespace QUOR::ELF
