// The section header table and the section names.
#include <algorithm>
#include <string>

#include "ELF/stages.hpp"
#include "ELF/tables.hpp"

namespace QUOR::ELF::detail {
namespace {
constexpr uint64_t kMaxName = 1 << 16;
}  // namespace

Binary::sections_t read_sections(const FileView& file, const Header& header,
                                 const TableCounts& counts) {
  Binary::sections_t sections;
  if (counts.sections == 0) return sections;
  const uint64_t offset = header.section_headers_offset();
  const uint64_t entry_size = header.section_header_size();
  if (entry_size < file.sizes().shdr) {
    QUOR::detail::log_error("ELF section headers of {} bytes are too small (need {})", entry_size,
                            file.sizes().shdr);
    return sections;
  }
  if (!table_fits(file, "section header table", offset, counts.sections, entry_size)) {
    return sections;
  }

  // The section-name table is read whole, once; names are looked up in it by their
  // offset from its start.
  std::optional<QUOR::detail::Window> names_window;
  std::optional<QUOR::detail::Reader> names;
  if (counts.names_index != 0 && counts.names_index < counts.sections) {
    const uint64_t at = offset + counts.names_index * entry_size;
    // Inside the table that table_fits() accepted; short if the file shrank since.
    const auto header_bytes = file.read(at, entry_size);
    const QUOR::detail::Reader none;
    const Entry e(header_bytes ? header_bytes->bytes() : none, file.is64, at);
    if (header_bytes && header_bytes->size() == entry_size &&
        e.get(shdr::type) != static_cast<uint32_t>(SECTION_TYPES::NOBITS)) {
      names_window = file.read(e.get(shdr::offset), e.get(shdr::size));
      if (names_window) names = names_window->bytes().rebased(0);
    }
    if (!names) {
      QUOR::detail::log_warn(
          "ELF section-name table (section {}) is outside the file; sections stay unnamed",
          counts.names_index);
    }
  }

  // Many headers may name one long string: the names together may not take more
  // than twice the file, so that hostile tables cannot multiply it.
  uint64_t name_budget = 2 * file.size();
  sections.reserve(counts.sections);
  for_each_entry(
      file, "section header table", offset, counts.sections, entry_size, [&](const Entry& e) {
        Section::Fields f;
        f.name_offset = static_cast<uint32_t>(e.get(shdr::name));
        f.type = static_cast<uint32_t>(e.get(shdr::type));
        f.flags = e.get(shdr::flags);
        f.address = e.get(shdr::addr);
        f.offset = e.get(shdr::offset);
        f.size = e.get(shdr::size);
        f.link = static_cast<uint32_t>(e.get(shdr::link));
        f.info = static_cast<uint32_t>(e.get(shdr::info));
        f.alignment = e.get(shdr::addralign);
        f.entry_size = e.get(shdr::entsize);
        std::string name;
        if (names && name_budget > 0) {
          name = names->read_cstring(f.name_offset, std::min<uint64_t>(name_budget, kMaxName))
                     .value_or(std::string());
          name_budget -= std::min<uint64_t>(name_budget, name.size() + 1);
          if (name_budget == 0) {
            QUOR::detail::log_warn(
                "ELF section names exceed twice the file's size; the rest stay unnamed");
          }
        }
        sections.emplace_back(f, std::move(name));
      });
  return sections;
}

}  // namespace QUOR::ELF::detail
