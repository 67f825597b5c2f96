#pragma once
// The container a DWARF file is written in: a small ELF relocatable file holding
// nothing but the debug sections and their names (.shstrtab), with the class,
// machine and byte order of the binary it describes, so debuggers accept it
// beside that binary.
//
// The file is written in three parts: the header (written last, at offset 0), the
// section contents right after it, and the trailer (.shstrtab and the section
// table) after the contents.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace QUOR::dwarf::detail {

struct ElfTarget {
  uint16_t machine;  // EM_*
  bool is_64;
  bool big_endian;
};

/// A debug section where it was written in the file.
struct PlacedSection {
  std::string_view name;
  uint64_t offset;
  uint64_t size;
  bool is_note = false;  // SHT_NOTE, 4-byte aligned; else SHT_PROGBITS of bytes
  // Where the binary loads the section: a debugger relocates the file by it.
  std::optional<uint64_t> address = std::nullopt;
};

/// The section of a GNU build-ID note, so named that debuggers find it.
inline constexpr std::string_view kBuildIdSection = ".note.gnu.build-id";

/// The note (NT_GNU_BUILD_ID, owner "GNU") that carries `build_id`.
std::vector<uint8_t> build_id_note(const ElfTarget& target, const std::vector<uint8_t>& build_id);

/// The size of the file header: where the section contents start.
uint64_t elf_header_size(const ElfTarget& target);

struct ElfTrailer {
  std::vector<uint8_t> bytes;  // written at the end of the contents
  uint64_t section_table;      // the table's file offset
  uint16_t section_count;      // the null section included
};

/// .shstrtab and the section table for `sections`, to be written at `end`.
ElfTrailer elf_trailer(const ElfTarget& target, const std::vector<PlacedSection>& sections,
                       uint64_t end);

/// The file header for a section table described by `trailer`.
std::vector<uint8_t> elf_header(const ElfTarget& target, const ElfTrailer& trailer);

}  // namespace QUOR::dwarf::detail
