#pragma once
#include <cstddef>
#include <cstdint>

#include "QUOR/Relocation.hpp"

namespace QUOR::ELF {

#pragma pack(push, 2)  // as its base (QUOR/Relocation.hpp): no padding

/// One relocation, kept by value in its binary's list (26 bytes).
class Relocation : public QUOR::Relocation {
 public:
  /// Which kind of table the entry came from.
  enum class ENCODING : uint8_t { REL = 0, RELA, RELR };

  Relocation(uint64_t address, uint32_t type, size_t size)
      : QUOR::Relocation(address, size), type_(type) {}
  Relocation(uint64_t address, uint32_t type, size_t size, ENCODING encoding, uint32_t symbol,
             int64_t addend)
      : QUOR::Relocation(address, size),
        encoding_(encoding),
        type_(type),
        symbol_(symbol),
        addend_(addend) {}

  /// The r_type of the entry (R_X86_64_64, R_AARCH64_CALL26, ...); for an address
  /// expanded from SHT_RELR, the machine's relative type (R_X86_64_RELATIVE, ...).
  uint32_t type() const { return type_; }
  /// The symbol-table index of r_info; 0 for RELR.
  uint32_t symbol_index() const { return symbol_; }
  /// r_addend for RELA entries; 0 otherwise (the addend then sits in the patched field).
  int64_t addend() const { return addend_; }
  ENCODING encoding() const { return encoding_; }
  bool is_rela() const { return encoding_ == ENCODING::RELA; }

 private:
  // The byte first, beside the base's size, so that no field needs padding.
  ENCODING encoding_ = ENCODING::REL;
  uint32_t type_;
  uint32_t symbol_ = 0;
  int64_t addend_ = 0;
};

#pragma pack(pop)

static_assert(alignof(Relocation) == 2 && sizeof(Relocation) <= 28,
              "packed, with the low bit of its address free for a borrower's tag");

}  // namespace QUOR::ELF
