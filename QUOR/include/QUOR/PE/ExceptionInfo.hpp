#pragma once
#include <cstdint>

namespace QUOR::PE {

/// One entry of the exception table (directory 3, the .pdata function table), as the
/// class its form gives it. The parser decides the form once, from the table's
/// architecture and, for ARM64, from the Flag field of the entry's second word; the
/// entry keeps it, and exception_cast and visit_form (exception_cast.hpp) read it.
///
/// The binary owns its entries, in file order. Every form keeps its data here and
/// adds none of its own, so all forms are standard-layout records of one size
/// (ExceptionSlot, ExceptionList.hpp): a table that mixes forms is one block of them.
class ExceptionInfo {
 public:
  /// The architecture of the entry.
  enum class ARCH : uint32_t { UNKNOWN = 0, ARM64 = 1, X86_64 = 2 };
  /// The class of the entry.
  enum class FORM : uint8_t {
    X86_64,          ///< RuntimeFunctionX64
    ARM64_UNPACKED,  ///< unwind_aarch64::UnpackedFunction: flag 0, an .xdata record
    ARM64_PACKED,    ///< unwind_aarch64::PackedFunction: flags 1 and 2
    ARM64_RESERVED,  ///< RuntimeFunctionAArch64 itself: the reserved flag 3
  };

  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;

  FORM form() const { return form_; }
  ARCH arch() const {
    switch (form_) {
      case FORM::X86_64: return ARCH::X86_64;
      case FORM::ARM64_UNPACKED:
      case FORM::ARM64_PACKED:
      case FORM::ARM64_RESERVED: return ARCH::ARM64;
    }
    return ARCH::UNKNOWN;
  }
  /// The begin address of the function the entry describes.
  uint32_t rva() const { return rva_; }
  /// The file offset of the entry itself.
  uint32_t offset() const { return offset_; }

 protected:
  ExceptionInfo(FORM form, uint32_t rva, uint32_t offset, uint32_t word1, uint32_t word2)
      : form_(form), rva_(rva), offset_(offset), word1_(word1), word2_(word2) {}
  ~ExceptionInfo() = default;

  FORM form_;
  uint32_t rva_;
  uint32_t offset_;
  /// The entry's other words, or what its form derives from them (see each form).
  uint32_t word1_;
  uint32_t word2_;
  /// The form's decoded unwind record, which the binary keeps apart from the entry;
  /// null when it was not decoded.
  const void* unwind_ = nullptr;
};

}  // namespace QUOR::PE
