#pragma once
// Turns an editor's model into DWARF 5 sections (32-bit DWARF format).
#include <optional>
#include <string>
#include <vector>

#include "DWARF/model.hpp"

namespace QUOR::dwarf::detail {

struct Section {
  std::string name;
  std::vector<uint8_t> bytes;
};

/// .debug_abbrev, .debug_info, .debug_str, and .debug_rnglists and .debug_aranges
/// when some code has ranges. Nothing (logged) when the DWARF would not fit the
/// 32-bit format. `model` is only written to for the DIE offsets of its types.
std::optional<std::vector<Section>> encode(Model& model);

}  // namespace QUOR::dwarf::detail
