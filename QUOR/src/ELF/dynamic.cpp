// The dynamic table: from PT_DYNAMIC, as the loader reads it, else from SHT_DYNAMIC.
#include "ELF/stages.hpp"
#include "ELF/tables.hpp"

namespace QUOR::ELF::detail {
namespace {

struct Range {
  uint64_t offset, size;
};

// Picks the byte range of the dynamic table, or nothing when neither source gives one inside the
// file. A returned range has passed contains(), which bounds the entry count that read_dynamic()
// derives from it.
std::optional<Range> locate(const FileView& file, const Binary::segments_t& segments,
                            const Binary::sections_t& sections) {
  for (const auto& s : segments) {
    if (s.type() != SEGMENT_TYPES::DYNAMIC) continue;
    if (file.source->contains(s.file_offset(), s.physical_size())) {
      return Range{s.file_offset(), s.physical_size()};
    }
    QUOR::detail::log_error("ELF PT_DYNAMIC at {:#x} ({} bytes) is outside the file",
                            s.file_offset(), s.physical_size());
    // Only the first PT_DYNAMIC is considered; leaving the loop moves on to the sections instead
    // of trying another segment.
    break;
  }
  for (const auto& s : sections) {
    if (s.type() != SECTION_TYPES::DYNAMIC) continue;
    if (file.source->contains(s.file_offset(), s.size())) return Range{s.file_offset(), s.size()};
    QUOR::detail::log_error("ELF SHT_DYNAMIC at {:#x} ({} bytes) is outside the file",
                            s.file_offset(), s.size());
    break;
  }
  return std::nullopt;
}

}  // namespace

Binary::dynamic_entries_t read_dynamic(const FileView& file, const Binary::segments_t& segments,
                                       const Binary::sections_t& sections) {
  Binary::dynamic_entries_t entries;
  const auto range = locate(file, segments, sections);
  if (!range) return entries;
  const uint64_t entry_size = file.sizes().dyn;
  // The division drops a trailing partial entry: 100 bytes of 16-byte entries count as 6.
  const uint64_t count = range->size / entry_size;
  entries.reserve(count);
  for_each_entry(file, "dynamic table", range->offset, count, entry_size, [&](const Entry& e) {
    const uint64_t tag = e.get(dyn::tag);
    // Returning false ends the walk, so the END entry and whatever follows it are not stored.
    if (tag == static_cast<uint64_t>(DYNAMIC_TAGS::END)) return false;
    entries.emplace_back(tag, e.get(dyn::value));
    return true;
  });
  // The reservation covered the whole range, which can be much larger than the part before END.
  entries.shrink_to_fit();
  return entries;
}

}  // namespace QUOR::ELF::detail
