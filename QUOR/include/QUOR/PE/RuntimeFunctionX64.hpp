#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "QUOR/PE/ExceptionInfo.hpp"

namespace QUOR::PE {

/// An x86-64 RUNTIME_FUNCTION entry, with its UNWIND_INFO record when that maps into
/// the file. Unwind codes are kept as raw bytes, whatever the record's version.
class RuntimeFunctionX64 : public ExceptionInfo {
 public:
  enum UNWIND_FLAGS : uint8_t { EHANDLER = 1, UHANDLER = 2, CHAININFO = 4 };

  struct unwind_info_t {
    uint8_t version = 0;
    uint8_t flags = 0;
    uint8_t sizeof_prologue = 0;
    uint8_t count_opcodes = 0;
    uint8_t frame_reg = 0;
    /// The frame register's offset from RSP, in bytes.
    uint8_t frame_reg_offset = 0;
    /// The unwind-code slots, 2 bytes each (count_opcodes of them).
    std::vector<uint8_t> raw_opcodes;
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

  RuntimeFunctionX64(uint32_t rva_start, uint32_t rva_end, uint32_t unwind_rva, uint32_t offset)
      : ExceptionInfo(ARCH::X86_64, rva_start, offset),
        rva_end_(rva_end),
        unwind_rva_(unwind_rva) {}

  uint32_t rva_start() const { return rva(); }
  uint32_t rva_end() const { return rva_end_; }
  uint32_t unwind_rva() const { return unwind_rva_; }
  /// The function's size in bytes (0 for an entry that ends before it begins).
  uint32_t size() const { return rva_end_ > rva() ? rva_end_ - rva() : 0; }

  /// The decoded UNWIND_INFO, or null when it does not map into the file.
  const unwind_info_t* unwind_info() const { return unwind_; }
  /// Attaches a record that lives as long as the entry (the binary keeps the records
  /// of its entries apart from them).
  void set_unwind_info(const unwind_info_t* info) { unwind_ = info; }

 private:
  uint32_t rva_end_;
  uint32_t unwind_rva_;
  // Apart from the entry, so that an entry costs its 32 bytes only and a table of
  // them is freed without a walk.
  const unwind_info_t* unwind_ = nullptr;
};

}  // namespace QUOR::PE
