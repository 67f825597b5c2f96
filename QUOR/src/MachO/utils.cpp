/*
 * Tells whether a path or a buffer holds a Mach-O or fat file, by passing its leading bytes to
 * layout::identify(). No load command is parsed, so a yes does not mean that the image is well
 * formed.
 */
#include "QUOR/MachO/utils.hpp"

#include "MachO/layout.hpp"
#include "common/file.hpp"

namespace QUOR::MachO {
namespace {

// The reader's byte order does not matter here, as identify() builds its own big-endian reader
// over the same bytes.
layout::Kind identify_bytes(const std::vector<uint8_t>& data) {
  return layout::identify(detail::Reader(data.data(), data.size()));
}

// Only the magic and the architecture count are read.
layout::Kind identify_path(const std::string& path) {
  try {
    auto prefix = detail::read_file_prefix(path, layout::FAT_HEADER_SIZE);
    return prefix ? identify_bytes(*prefix) : layout::Kind::none;
  } catch (...) {
    // A failed or throwing read counts as not Mach-O, so callers cannot tell an unreadable file
    // from one of another format.
    return layout::Kind::none;
  }
}

bool is_fat_kind(layout::Kind kind) {
  return kind == layout::Kind::fat32 || kind == layout::Kind::fat64;
}

}  // namespace

bool is_macho(const std::string& path) { return identify_path(path) != layout::Kind::none; }
bool is_macho(const std::vector<uint8_t>& data) {
  return identify_bytes(data) != layout::Kind::none;
}
bool is_fat(const std::string& path) { return is_fat_kind(identify_path(path)); }
bool is_fat(const std::vector<uint8_t>& data) { return is_fat_kind(identify_bytes(data)); }

}  // namespace QUOR::MachO
