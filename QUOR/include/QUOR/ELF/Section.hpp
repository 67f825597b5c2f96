#pragma once
// One section header entry, with its name resolved through e_shstrndx.
#include <cstdint>
#include <string>
#include <utility>

#include "QUOR/ELF/enums.hpp"

namespace QUOR::ELF {

class Section {
 public:
  struct Fields {
    uint32_t name_offset = 0;
    uint32_t type = 0;
    uint64_t flags = 0;
    uint64_t address = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
    uint32_t info = 0;
    uint64_t alignment = 0;
    uint64_t entry_size = 0;
  };

  Section(const Fields& fields, std::string name) : f_(fields), name_(std::move(name)) {}

  /// The name from the section-name table; empty when it cannot be read.
  const std::string& name() const { return name_; }
  uint32_t name_idx() const { return f_.name_offset; }
  SECTION_TYPES type() const { return static_cast<SECTION_TYPES>(f_.type); }
  uint64_t flags() const { return f_.flags; }
  uint64_t virtual_address() const { return f_.address; }
  uint64_t file_offset() const { return f_.offset; }
  uint64_t size() const { return f_.size; }
  uint32_t link() const { return f_.link; }
  uint32_t information() const { return f_.info; }
  uint64_t alignment() const { return f_.alignment; }
  uint64_t entry_size() const { return f_.entry_size; }

 private:
  Fields f_;
  std::string name_;
};

}  // namespace QUOR::ELF
