/*
 * Holds the ELF header as plain values, filled once through Fields and then only read through the
 * accessors. Nothing is checked or converted here beyond two casts to enums. The ELF binary keeps
 * a copy and derives its 64-bit answer from the class stored in it.
 */
#pragma once
// The ELF file header, as the file states it (counts and indexes unresolved:
// e_phnum may read PN_XNUM and e_shnum 0 when the real values live in section 0).
#include <cstdint>

#include "QUOR/ELF/enums.hpp"

namespace QUOR::ELF {

class Header {
 public:
  // Addresses and offsets are 64 bits wide so that one struct serves both ELF classes; ELF32
  // values are widened.
  struct Fields {
    ELF_CLASS elf_class = ELF_CLASS::NONE;
    ELF_DATA data = ELF_DATA::NONE;
    uint8_t ident_version = 0;
    uint8_t os_abi = 0;
    uint8_t abi_version = 0;
    // Kept raw, like the machine below, so a number without an enumerator survives the cast in its
    // accessor.
    uint16_t type = 0;
    uint16_t machine = 0;
    uint32_t version = 0;
    uint64_t entry = 0;
    uint64_t program_header_offset = 0;
    uint64_t section_header_offset = 0;
    uint32_t flags = 0;
    uint16_t header_size = 0;
    uint16_t program_header_entry_size = 0;
    uint16_t program_header_count = 0;
    uint16_t section_header_entry_size = 0;
    uint16_t section_header_count = 0;
    uint16_t section_names_index = 0;
  };

  // Leaves the class at NONE, so a binary built on such a header reports that it is not 64-bit.
  Header() = default;
  explicit Header(const Fields& fields) : f_(fields) {}

  ELF_CLASS elf_class() const { return f_.elf_class; }
  ELF_DATA data_encoding() const { return f_.data; }
  uint8_t identity_version() const { return f_.ident_version; }
  uint8_t os_abi() const { return f_.os_abi; }
  uint8_t abi_version() const { return f_.abi_version; }

  /// e_type: ET_REL, ET_EXEC, ET_DYN, ET_CORE or another value.
  E_TYPE file_type() const { return static_cast<E_TYPE>(f_.type); }
  /// e_machine.
  ARCH machine_type() const { return static_cast<ARCH>(f_.machine); }
  uint32_t object_file_version() const { return f_.version; }
  uint64_t entrypoint() const { return f_.entry; }
  uint64_t program_headers_offset() const { return f_.program_header_offset; }
  uint64_t section_headers_offset() const { return f_.section_header_offset; }
  uint32_t processor_flags() const { return f_.flags; }
  uint16_t header_size() const { return f_.header_size; }
  uint16_t program_header_size() const { return f_.program_header_entry_size; }
  // At PN_XNUM (0xffff) the real count is in sh_info of section 0.
  uint16_t numberof_segments() const { return f_.program_header_count; }
  uint16_t section_header_size() const { return f_.section_header_entry_size; }
  uint16_t numberof_sections() const { return f_.section_header_count; }
  // At SHN_XINDEX (0xffff) the real index is in sh_link of section 0.
  uint16_t section_name_table_idx() const { return f_.section_names_index; }

 private:
  Fields f_;
};

}  // namespace QUOR::ELF
