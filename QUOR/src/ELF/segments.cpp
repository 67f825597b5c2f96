// The program header table.
#include "ELF/stages.hpp"
#include "ELF/tables.hpp"

namespace QUOR::ELF::detail {

// Decodes count program headers in file order. Entries are stepped by the header's own entry size,
// so entries larger than the known layout are accepted and their extra bytes ignored. If the file
// shrinks during the walk, the segments decoded so far are returned.
Binary::segments_t read_segments(const FileView& file, const Header& header, uint64_t count) {
  Binary::segments_t segments;
  if (count == 0) return segments;
  const uint64_t offset = header.program_headers_offset();
  const uint64_t entry_size = header.program_header_size();
  if (entry_size < file.sizes().phdr) {
    QUOR::detail::log_error("ELF program headers of {} bytes are too small (need {})", entry_size,
                            file.sizes().phdr);
    return segments;
  }
  if (!table_fits(file, "program header table", offset, count, entry_size)) return segments;

  // Must stay after table_fits(): count comes from the caller, and only that check bounds it by
  // the file size before memory is set aside.
  segments.reserve(count);
  for_each_entry(file, "program header table", offset, count, entry_size, [&](const Entry& e) {
    Segment::Fields f;
    f.type = static_cast<uint32_t>(e.get(phdr::type));
    f.flags = static_cast<uint32_t>(e.get(phdr::flags));
    f.offset = e.get(phdr::offset);
    f.virtual_address = e.get(phdr::vaddr);
    f.physical_address = e.get(phdr::paddr);
    f.file_size = e.get(phdr::filesz);
    f.memory_size = e.get(phdr::memsz);
    f.alignment = e.get(phdr::align);
    segments.emplace_back(f);
  });
  return segments;
}

}  // namespace QUOR::ELF::detail
