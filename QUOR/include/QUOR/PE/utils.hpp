#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace QUOR::PE {

/// True for a file with the DOS magic, an e_lfanew inside the file, the PE signature
/// there and an optional-header magic of PE32 or PE32+.
bool is_pe(const std::string& path);
bool is_pe(const std::vector<uint8_t>& data);

}  // namespace QUOR::PE
