#pragma once
#include <cstdint>

#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/span.hpp"

namespace QUOR::PE::unwind_aarch64 {

/// An entry that points to an .xdata record (flag 0): its second word is the record's
/// RVA. When the record does not map into the file, the entry keeps its base fields
/// and its unwind part stays empty (length 0, no scopes, no codes, offsets 0).
class UnpackedFunction : public RuntimeFunctionAArch64 {
 public:
  struct epilog_scope_t {
    /// Offset of the epilog from the start of the function, in bytes.
    uint32_t start_offset = 0;
    uint8_t reserved = 0;
    /// Index of the epilog's first unwind code, in bytes into unwind_code().
    uint16_t start_index = 0;
  };

  /// What the .xdata record holds. The binary keeps each record once, however many
  /// entries share it, and the scopes and codes of all records in one buffer each.
  struct xdata_t {
    uint32_t function_length = 0;  // bytes
    uint8_t version = 0;
    bool X = false;
    bool E = false;
    bool is_extended = false;
    /// Epilog count of the header (with E set: the index of the single epilog's codes).
    uint16_t epilog_count = 0;
    /// Unwind code words of the header (4 bytes each).
    uint8_t code_words = 0;
    span<epilog_scope_t> epilog_scopes;
    span<uint8_t> unwind_code;
    uint32_t exception_handler = 0;  // RVA, with X set
    uint64_t epilog_scopes_offset = 0;
    uint64_t unwind_code_offset = 0;
    uint64_t exception_handler_offset = 0;  // 0 when X is clear
  };

  /// With its decoded record, which lives as long as the entry, or none; the entry
  /// takes the record's function length.
  UnpackedFunction(uint32_t rva, uint32_t offset, uint32_t xdata_rva,
                   const xdata_t* xdata = nullptr)
      : RuntimeFunctionAArch64(FORM::ARM64_UNPACKED, rva, offset, xdata_rva,
                               xdata != nullptr ? xdata->function_length : 0) {
    unwind_ = xdata;
  }

  uint32_t xdata_rva() const { return word1_; }
  uint8_t version() const { return xdata().version; }
  bool X() const { return xdata().X; }
  bool E() const { return xdata().E; }
  uint16_t epilog_count() const { return xdata().epilog_count; }
  uint8_t code_words() const { return xdata().code_words; }
  /// Whether the header uses its two-word form (both counts 0 in the first word).
  bool is_extended() const { return xdata().is_extended; }
  /// The decoded epilog scopes; none with E set.
  span<epilog_scope_t> epilog_scopes() const { return xdata().epilog_scopes; }
  /// The unwind-code bytes (code_words * 4 of them).
  span<uint8_t> unwind_code() const { return xdata().unwind_code; }
  /// The exception handler's RVA; 0 without X.
  uint32_t exception_handler() const { return xdata().exception_handler; }

  /// File offsets of the parts of the record.
  uint64_t epilog_scopes_offset() const { return xdata().epilog_scopes_offset; }
  uint64_t unwind_code_offset() const { return xdata().unwind_code_offset; }
  uint64_t exception_handler_offset() const { return xdata().exception_handler_offset; }

 private:
  /// The record, or an empty one when it was not decoded.
  const xdata_t& xdata() const;
};

}  // namespace QUOR::PE::unwind_aarch64
