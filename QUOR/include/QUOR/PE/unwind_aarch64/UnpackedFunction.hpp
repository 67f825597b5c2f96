#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "QUOR/PE/RuntimeFunctionAArch64.hpp"

namespace QUOR::PE::unwind_aarch64 {

/// An entry that points to an .xdata record (flag 0). When the record does not map
/// into the file, the entry keeps its base fields and its unwind part stays empty
/// (length 0, no scopes, no codes, offsets 0).
class UnpackedFunction : public RuntimeFunctionAArch64 {
 public:
  struct epilog_scope_t {
    /// Offset of the epilog from the start of the function, in bytes.
    uint32_t start_offset = 0;
    uint8_t reserved = 0;
    /// Index of the epilog's first unwind code, in bytes into unwind_code().
    uint16_t start_index = 0;
  };

  /// What the .xdata record holds.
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
    std::vector<epilog_scope_t> epilog_scopes;
    std::vector<uint8_t> unwind_code;
    uint32_t exception_handler = 0;  // RVA, with X set
    uint64_t epilog_scopes_offset = 0;
    uint64_t unwind_code_offset = 0;
    uint64_t exception_handler_offset = 0;  // 0 when X is clear
  };

  UnpackedFunction(uint32_t rva, uint32_t offset, uint32_t xdata_rva)
      : RuntimeFunctionAArch64(rva, offset, 0, PACKED_FLAGS::UNPACKED), xdata_rva_(xdata_rva) {}
  /// Attaches a decoded record that lives as long as the entry (the binary keeps the
  /// records of its entries apart from them); the entry takes its function length.
  void set_xdata(const xdata_t* xdata) {
    length_ = xdata != nullptr ? xdata->function_length : 0;
    xdata_ = xdata;
  }

  uint32_t xdata_rva() const { return xdata_rva_; }
  uint8_t version() const { return xdata().version; }
  bool X() const { return xdata().X; }
  bool E() const { return xdata().E; }
  uint16_t epilog_count() const { return xdata().epilog_count; }
  uint8_t code_words() const { return xdata().code_words; }
  /// Whether the header uses its two-word form (both counts 0 in the first word).
  bool is_extended() const { return xdata().is_extended; }
  /// The decoded epilog scopes; none with E set.
  const std::vector<epilog_scope_t>& epilog_scopes() const { return xdata().epilog_scopes; }
  /// The unwind-code bytes (code_words * 4 of them).
  const std::vector<uint8_t>& unwind_code() const { return xdata().unwind_code; }
  /// The exception handler's RVA; 0 without X.
  uint32_t exception_handler() const { return xdata().exception_handler; }

  /// File offsets of the parts of the record.
  uint64_t epilog_scopes_offset() const { return xdata().epilog_scopes_offset; }
  uint64_t unwind_code_offset() const { return xdata().unwind_code_offset; }
  uint64_t exception_handler_offset() const { return xdata().exception_handler_offset; }

 private:
  /// The record, or an empty one when it was not decoded.
  const xdata_t& xdata() const;

  uint32_t xdata_rva_;
  // Apart from the entry, so that an entry costs its 32 bytes only and a table of
  // them is freed without a walk.
  const xdata_t* xdata_ = nullptr;
};

}  // namespace QUOR::PE::unwind_aarch64
