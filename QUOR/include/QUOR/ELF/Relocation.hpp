#pragma once
#include <cstdint>

#include "QUOR/Relocation.hpp"

namespace QUOR::ELF {

class Relocation : public QUOR::Relocation {
 public:
  Relocation(uint64_t address, uint32_t type, size_t size)
      : QUOR::Relocation(address, size), type_(type) {}

  /// The r_type of the entry (R_X86_64_64, R_AARCH64_CALL26, ...).
  uint32_t type() const { return type_; }

 private:
  uint32_t type_;
};

}  // namespace QUOR::ELF
