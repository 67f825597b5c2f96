#pragma once
// The C++ types of the fields that the .def lists of this folder describe by width.
#include <cstdint>
#include <type_traits>

namespace QUOR::PE::detail {

/// The unsigned type of `bytes` bytes (2, 4 or 8).
template <unsigned bytes>
using unsigned_of_width =
    std::conditional_t<bytes == 2, uint16_t, std::conditional_t<bytes == 4, uint32_t, uint64_t>>;

/// How a field given by its PE32 and PE32+ widths is kept: by the wider, so that a
/// pointer-sized field (4 bytes in PE32, 8 in PE32+) holds 64 bits.
template <unsigned pe32_width, unsigned pe64_width>
using load_config_field_t = unsigned_of_width<(pe32_width > pe64_width ? pe32_width : pe64_width)>;

class LoadConfigurationParser;

}  // namespace QUOR::PE::detail
