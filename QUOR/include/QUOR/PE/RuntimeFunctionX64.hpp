#pragma once
#include <cstdint>
#include <optional>

#include "QUOR/PE/ExceptionInfo.hpp"
#include "QUOR/span.hpp"

namespace QUOR::PE {

/// An x86-64 RUNTIME_FUNCTION entry: its end and unwind RVAs, and its UNWIND_INFO
/// record when the parser was asked for it (ParserConfig::parse_x64_unwind_info) and
/// it maps into the file. Unwind codes are kept as raw bytes, whatever the record's
/// version.
class RuntimeFunctionX64 : public ExceptionInfo {
 public:
  enum UNWIND_FLAGS : uint8_t { EHANDLER = 1, UHANDLER = 2, CHAININFO = 4 };

  /// What the UNWIND_INFO record holds. The binary keeps each record once, however
  /// many entries share it, and the codes of all records in one buffer.
  struct unwind_info_t {
    uint8_t version = 0;
    uint8_t flags = 0;
    uint8_t sizeof_prologue = 0;
    uint8_t count_opcodes = 0;
    uint8_t frame_reg = 0;
    /// The frame register's offset from RSP, in bytes.
    uint8_t frame_reg_offset = 0;
    /// The unwind-code slots, 2 bytes each (count_opcodes of them).
    span<uint8_t> raw_opcodes;
    /// The handler's RVA, with EHANDLER or UHANDLER and without CHAININFO.
    std::optional<uint32_t> handler;
    /// The entry this one continues, with CHAININFO: begin, end and unwind RVAs.
    struct chained_t {
      uint32_t rva_start = 0;
      uint32_t rva_end = 0;
      uint32_t unwind_rva = 0;
    };
    std::optional<chained_t> chained;
  };

  /// With its decoded record, which lives as long as the entry, or none.
  RuntimeFunctionX64(uint32_t rva_start, uint32_t rva_end, uint32_t unwind_rva, uint32_t offset,
                     const unwind_info_t* info = nullptr)
      : ExceptionInfo(FORM::X86_64, rva_start, offset, rva_end, unwind_rva) {
    unwind_ = info;
  }

  uint32_t rva_start() const { return rva(); }
  uint32_t rva_end() const { return word1_; }
  uint32_t unwind_rva() const { return word2_; }
  /// The function's size in bytes (0 for an entry that ends before it begins).
  uint32_t size() const { return rva_end() > rva() ? rva_end() - rva() : 0; }

  /// The decoded UNWIND_INFO, or null when it was not decoded.
  const unwind_info_t* unwind_info() const { return static_cast<const unwind_info_t*>(unwind_); }
};

}  // namespace QUOR::PE
