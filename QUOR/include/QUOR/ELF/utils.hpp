#pragma once
#include <string>

namespace QUOR::ELF {

/// True when the file starts with the ELF magic and a valid class and data encoding.
bool is_elf(const std::string& path);

}  // namespace QUOR::ELF
