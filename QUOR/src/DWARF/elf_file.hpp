#pragma once
// The container a DWARF file is written in: a small ELF relocatable file holding
// nothing but the debug sections and their names (.shstrtab), with the class,
// machine and byte order of the binary it describes, so debuggers accept it
// beside that binary.
#include <cstdint>
#include <vector>

#include "DWARF/encoder.hpp"

namespace QUOR::dwarf::detail {

struct ElfTarget {
  uint16_t machine;  // EM_*
  bool is_64;
  bool big_endian;
};

std::vector<uint8_t> elf_file(const ElfTarget& target, const std::vector<Section>& sections);

}  // namespace QUOR::dwarf::detail
