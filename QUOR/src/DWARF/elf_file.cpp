#include "DWARF/elf_file.hpp"

#include "DWARF/byte_writer.hpp"
#include "ELF/layout.hpp"
#include "QUOR/ELF/enums.hpp"

namespace QUOR::dwarf::detail {
namespace {

// The few ELF numbers a relocatable debug file needs, from QUOR's own ELF
// definitions (a system <elf.h> is not everywhere).
constexpr uint8_t kEVCurrent = 1;
constexpr uint8_t kIdentSize = 16;
constexpr uint32_t kArmEabiVersion5 = 0x05000000;
constexpr uint32_t kProgbits = static_cast<uint32_t>(ELF::SECTION_TYPES::PROGBITS);
constexpr uint32_t kStrtab = static_cast<uint32_t>(ELF::SECTION_TYPES::STRTAB);
constexpr uint32_t kNote = static_cast<uint32_t>(ELF::SECTION_TYPES::NOTE);
constexpr uint32_t kGnuBuildId = 3;  // NT_GNU_BUILD_ID
constexpr uint64_t kNoteAlignment = 4;
constexpr uint64_t kAlloc = 0x2;  // SHF_ALLOC

const auto& sizes_of(const ElfTarget& target) {
  return target.is_64 ? ELF::detail::kSizes64 : ELF::detail::kSizes32;
}

}  // namespace

uint64_t elf_header_size(const ElfTarget& target) { return sizes_of(target).ehdr; }

std::vector<uint8_t> build_id_note(const ElfTarget& target, const std::vector<uint8_t>& build_id) {
  ByteWriter note(target.big_endian);
  note.u32(4);  // namesz: "GNU" and its NUL
  note.u32(static_cast<uint32_t>(build_id.size()));
  note.u32(kGnuBuildId);
  note.append(reinterpret_cast<const uint8_t*>("GNU"), 4);
  note.append(build_id.data(), build_id.size());
  while (note.size() % kNoteAlignment) note.u8(0);
  return note.to_vector();
}

ElfTrailer elf_trailer(const ElfTarget& target, const std::vector<PlacedSection>& sections,
                       uint64_t end) {
  const unsigned word = target.is_64 ? 8 : 4;
  ByteWriter out(target.big_endian);

  // .shstrtab: the empty name, then one name per section, then its own.
  out.u8(0);
  std::vector<uint32_t> names;
  for (const PlacedSection& section : sections) {
    names.push_back(static_cast<uint32_t>(out.size()));
    out.cstring(section.name);
  }
  const auto shstrtab_name = static_cast<uint32_t>(out.size());
  out.cstring(".shstrtab");
  const uint64_t shstrtab_size = out.size();
  while ((end + out.size()) % word) out.u8(0);
  const uint64_t table = end + out.size();

  // The section table: the null entry, then one per section, .shstrtab last.
  out.zeros(sizes_of(target).shdr);
  auto entry = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size, uint64_t alignment,
                   std::optional<uint64_t> address = std::nullopt) {
    out.u32(name);
    out.u32(type);
    out.fixed(address ? kAlloc : 0, word);  // sh_flags: loaded where the binary has it
    out.fixed(address.value_or(0), word);
    out.fixed(offset, word);
    out.fixed(size, word);
    out.u32(0);  // sh_link
    out.u32(0);  // sh_info
    out.fixed(alignment, word);
    out.fixed(0, word);  // sh_entsize
  };
  for (size_t i = 0; i < sections.size(); ++i) {
    const bool note = sections[i].is_note;
    entry(names[i], note ? kNote : kProgbits, sections[i].offset, sections[i].size,
          note ? kNoteAlignment : 1, sections[i].address);
  }
  entry(shstrtab_name, kStrtab, end, shstrtab_size, 1);
  return {out.to_vector(), table, static_cast<uint16_t>(sections.size() + 2)};
}

std::vector<uint8_t> elf_header(const ElfTarget& target, const ElfTrailer& trailer) {
  const bool is_64 = target.is_64;
  const unsigned word = is_64 ? 8 : 4;
  ByteWriter header(target.big_endian);
  const uint8_t ident[] = {
      0x7f,
      'E',
      'L',
      'F',
      static_cast<uint8_t>(is_64 ? ELF::ELF_CLASS::ELF64 : ELF::ELF_CLASS::ELF32),
      static_cast<uint8_t>(target.big_endian ? ELF::ELF_DATA::MSB : ELF::ELF_DATA::LSB),
      kEVCurrent,
      0};  // ELFOSABI_NONE
  header.append(ident, sizeof ident);
  header.zeros(kIdentSize - sizeof ident);
  header.u16(static_cast<uint16_t>(ELF::E_TYPE::REL));
  header.u16(target.machine);
  header.u32(kEVCurrent);
  header.fixed(0, word);  // e_entry
  header.fixed(0, word);  // e_phoff
  header.fixed(trailer.section_table, word);
  // Arm tools want the EABI version of the files they combine.
  header.u32(target.machine == static_cast<uint16_t>(ELF::ARCH::ARM) ? kArmEabiVersion5 : 0);
  header.u16(sizes_of(target).ehdr);
  header.u16(0);  // e_phentsize
  header.u16(0);  // e_phnum
  header.u16(sizes_of(target).shdr);
  header.u16(trailer.section_count);
  header.u16(static_cast<uint16_t>(trailer.section_count - 1));  // .shstrtab is last
  return header.to_vector();
}

}  // namespace QUOR::dwarf::detail
