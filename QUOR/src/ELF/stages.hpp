#pragma once
// The parser's stages. Each reads one structure of the file and returns what it
// found; a table that does not fit is logged and comes back empty.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ELF/layout.hpp"
#include "QUOR/ELF/Binary.hpp"

namespace QUOR::ELF::detail {

/// The header, or nothing when the bytes are not an ELF file of a known class and
/// data encoding, or are too short for its header.
std::optional<Header> read_header(const QUOR::detail::Source& input);

/// The real segment and section counts and the section-name index, taking the
/// escapes of section 0 (PN_XNUM, e_shnum 0, SHN_XINDEX) into account.
struct TableCounts {
  uint64_t segments = 0;
  uint64_t sections = 0;
  uint64_t names_index = 0;
};
TableCounts resolve_counts(const FileView& file, const Header& header);

Binary::segments_t read_segments(const FileView& file, const Header& header, uint64_t count);
Binary::sections_t read_sections(const FileView& file, const Header& header,
                                 const TableCounts& counts);
Binary::dynamic_entries_t read_dynamic(const FileView& file, const Binary::segments_t& segments,
                                       const Binary::sections_t& sections);

/// The desc of the first GNU build-ID note (NT_GNU_BUILD_ID) of the SHT_NOTE
/// sections, else of the PT_NOTE segments; empty when there is none.
std::vector<uint8_t> read_build_id(const FileView& file, const Binary::segments_t& segments,
                                   const Binary::sections_t& sections);

/// Relocations of the SHT_REL, SHT_RELA and SHT_RELR sections, in section order.
Binary::relocations_t read_section_relocations(const FileView& file,
                                               const Binary::sections_t& sections);
/// Relocations of the tables that the dynamic entries name: DT_RELA, DT_REL, DT_RELR,
/// then DT_JMPREL, their addresses mapped to file offsets through the PT_LOAD segments.
Binary::relocations_t read_dynamic_relocations(const FileView& file,
                                               const Binary::segments_t& segments,
                                               const Binary::dynamic_entries_t& dynamic);

/// Width in bits of the field that relocation `type` writes on `machine` (e_machine)
/// of the given class; 0 for the NONE types, unknown types and machines without a table.
size_t relocation_size(uint16_t machine, bool is64, uint32_t type);
/// The machine's relative relocation type, which SHT_RELR entries stand for; 0 if unknown.
uint32_t relative_relocation_type(uint16_t machine);

}  // namespace QUOR::ELF::detail
