#pragma once
// A stand-in binary for the DWARF editor's tests and benchmark: the editor asks a
// binary only for its target, so no file needs to be parsed.
#include "QUOR/Binary.hpp"

namespace quor_test {

/// A binary that answers only what the DWARF editor asks.
class FakeBinary : public QUOR::Binary {
 public:
  FakeBinary(QUOR::ARCHITECTURES arch, bool is_64, QUOR::ENDIANNESS endianness)
      : arch_(arch), is_64_(is_64), endianness_(endianness) {}
  QUOR::FORMATS format() const override { return QUOR::FORMATS::ELF; }
  QUOR::ARCHITECTURES architecture() const override { return arch_; }
  bool is_64bit() const override { return is_64_; }
  QUOR::ENDIANNESS endianness() const override { return endianness_; }
  QUOR::result<uint64_t> offset_to_virtual_address(uint64_t offset, uint64_t) const override {
    return offset;
  }

 private:
  QUOR::ARCHITECTURES arch_;
  bool is_64_;
  QUOR::ENDIANNESS endianness_;
};

inline FakeBinary x86_64_binary() {
  return FakeBinary(QUOR::ARCHITECTURES::X86_64, true, QUOR::ENDIANNESS::LITTLE);
}

}  // namespace quor_test
