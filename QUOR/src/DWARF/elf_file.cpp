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

struct Placed {
  uint32_t name;  // offset in .shstrtab
  uint32_t type;
  uint64_t offset;
  uint64_t size;
};

}  // namespace

std::vector<uint8_t> elf_file(const ElfTarget& target, const std::vector<Section>& sections) {
  const bool is_64 = target.is_64;
  const unsigned word = is_64 ? 8 : 4;
  const auto& sizes = is_64 ? ELF::detail::kSizes64 : ELF::detail::kSizes32;
  const uint16_t ehsize = sizes.ehdr;
  const uint16_t shentsize = sizes.shdr;
  ByteWriter out(target.big_endian);

  // The contents first, right after the header; the section table last.
  out.bytes().resize(ehsize);
  std::vector<Placed> placed;
  ByteWriter names(target.big_endian);
  names.u8(0);
  for (const Section& section : sections) {
    placed.push_back(
        {static_cast<uint32_t>(names.size()), kProgbits, out.size(), section.bytes.size()});
    names.cstring(section.name);
    out.append(section.bytes);
  }
  placed.push_back({static_cast<uint32_t>(names.size()), kStrtab, out.size(), 0});
  names.cstring(".shstrtab");
  placed.back().size = names.size();
  out.append(names.bytes());
  out.pad_to(word);
  const uint64_t shoff = out.size();
  const uint16_t shnum = static_cast<uint16_t>(placed.size() + 1);

  // The section table: the null entry, then one per section.
  out.bytes().resize(out.size() + shentsize, 0);
  for (const Placed& p : placed) {
    out.u32(p.name);
    out.u32(p.type);
    out.fixed(0, word);  // sh_flags: nothing is loaded
    out.fixed(0, word);  // sh_addr
    out.fixed(p.offset, word);
    out.fixed(p.size, word);
    out.u32(0);          // sh_link
    out.u32(0);          // sh_info
    out.fixed(1, word);  // sh_addralign
    out.fixed(0, word);  // sh_entsize
  }

  // The header, written over its placeholder.
  ByteWriter header(target.big_endian);
  header.bytes() = {
      0x7f,
      'E',
      'L',
      'F',
      static_cast<uint8_t>(is_64 ? ELF::ELF_CLASS::ELF64 : ELF::ELF_CLASS::ELF32),
      static_cast<uint8_t>(target.big_endian ? ELF::ELF_DATA::MSB : ELF::ELF_DATA::LSB),
      kEVCurrent,
      0};  // ELFOSABI_NONE
  header.bytes().resize(kIdentSize, 0);
  header.u16(static_cast<uint16_t>(ELF::E_TYPE::REL));
  header.u16(target.machine);
  header.u32(kEVCurrent);
  header.fixed(0, word);  // e_entry
  header.fixed(0, word);  // e_phoff
  header.fixed(shoff, word);
  // Arm tools want the EABI version of the files they combine.
  header.u32(target.machine == static_cast<uint16_t>(ELF::ARCH::ARM) ? kArmEabiVersion5 : 0);
  header.u16(ehsize);
  header.u16(0);  // e_phentsize
  header.u16(0);  // e_phnum
  header.u16(shentsize);
  header.u16(shnum);
  header.u16(static_cast<uint16_t>(shnum - 1));  // .shstrtab is last
  std::copy(header.bytes().begin(), header.bytes().end(), out.bytes().begin());
  return std::move(out.bytes());
}

}  // namespace QUOR::dwarf::detail
