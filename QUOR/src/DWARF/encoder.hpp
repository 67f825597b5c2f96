#pragma once
// Turns an editor's model into a debug file: DWARF 5 (32-bit DWARF format) in the
// ELF container of elf_file.hpp.
#include <cstdint>
#include <optional>

#include "DWARF/model.hpp"
#include "DWARF/output.hpp"

namespace QUOR::dwarf::detail {

/// Writes the whole file to `out`: .debug_abbrev, .debug_info, .debug_str, and
/// .debug_rnglists and .debug_aranges when some code has ranges. .debug_info, by far
/// the largest, is streamed: it is never held whole in memory.
///
/// Returns the file's size; nothing (logged) when the output fails or the DWARF
/// would not fit the 32-bit format, and then what `out` holds is to be discarded.
/// Addresses that a 32-bit target cannot hold are left out with a warning. `model`
/// is only written to for the DIE offsets of its types.
std::optional<uint64_t> write_debug_file(Model& model, Output& out);

}  // namespace QUOR::dwarf::detail
