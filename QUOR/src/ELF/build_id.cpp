// The GNU build ID: the NT_GNU_BUILD_ID note that names this very build, which
// `strip` keeps and debuggers match a separate debug file by.
#include <string_view>

#include "ELF/stages.hpp"
#include "common/log.hpp"

namespace QUOR::ELF::detail {
namespace {

constexpr uint32_t kGnuBuildId = 3;  // NT_GNU_BUILD_ID
// A note area larger than this holds no build ID worth reading: real ones are a few
// dozen bytes, and a hostile size must not make the parse read megabytes.
constexpr uint64_t kMaxNotes = 64 * 1024;

uint64_t padded(uint64_t size, uint64_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}

/// The build ID of the notes at [offset, offset + size); empty when none is there.
std::vector<uint8_t> build_id_in(const FileView& file, uint64_t offset, uint64_t size,
                                 uint64_t alignment) {
  if (size > kMaxNotes) size = kMaxNotes;
  const auto window = file.read(offset, size);
  if (!window) return {};
  const QUOR::detail::Reader& notes = window->bytes();
  // Notes are 4-byte aligned, but for the 8-byte aligned ones some 64-bit files have.
  const uint64_t align = alignment == 8 ? 8 : 4;
  uint64_t at = notes.base();
  const uint64_t end = notes.base() + notes.size();
  while (end - at >= 12) {
    const auto name_size = notes.read<uint32_t>(at);
    const auto desc_size = notes.read<uint32_t>(at + 4);
    const auto type = notes.read<uint32_t>(at + 8);
    if (!name_size || !desc_size || !type) break;
    const uint64_t name_at = at + 12;
    const uint64_t desc_at = name_at + padded(*name_size, align);
    if (desc_at > end || padded(*desc_size, align) > end - desc_at) break;
    char name[4] = {};
    if (*type == kGnuBuildId && *name_size == 4 && notes.read_bytes(name_at, name, 4) &&
        std::string_view(name, 4) == std::string_view("GNU\0", 4) && *desc_size != 0 &&
        *desc_size <= Binary::kMaxBuildId) {
      std::vector<uint8_t> id(*desc_size);
      if (notes.read_bytes(desc_at, id.data(), id.size())) return id;
      break;
    }
    at = desc_at + padded(*desc_size, align);
  }
  return {};
}

}  // namespace

std::vector<uint8_t> read_build_id(const FileView& file, const Binary::segments_t& segments,
                                   const Binary::sections_t& sections) {
  for (const auto& s : sections) {
    if (s.type() != SECTION_TYPES::NOTE) continue;
    auto id = build_id_in(file, s.file_offset(), s.size(), s.alignment());
    if (!id.empty()) return id;
  }
  for (const auto& s : segments) {  // a file without section headers
    if (s.type() != SEGMENT_TYPES::NOTE) continue;
    auto id = build_id_in(file, s.file_offset(), s.physical_size(), s.alignment());
    if (!id.empty()) return id;
  }
  return {};
}

}  // namespace QUOR::ELF::detail
