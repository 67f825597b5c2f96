#pragma once
// The unwind records of an exception table, each decoded once and shared by the
// entries that point to it. Header-only but for finish(): the lookup of the record
// of the last entry again is inlined into the walk of the table.
#include <cstdint>
#include <optional>
#include <utility>

#include "PE/parsers.hpp"
#include "PE/unwind_bytes.hpp"
#include "common/log.hpp"

namespace QUOR::PE::detail {

// The unwind budget: a record decodes into at most about twice the bytes it is read
// from (a 4-byte epilog scope becomes 8 bytes), so twice the file covers every record
// the file really holds, once; the slack lets small files decode whole.
constexpr uint64_t BUDGET_PER_FILE_BYTE = 2;
constexpr uint64_t BUDGET_SLACK = 64 * 1024;

// The unwind records of the entries, each decoded once: entries that point to the
// record decoded last, by the same RVA or another that maps to the same place (a table
// may list one record any number of times over), share it, and every record kept is
// charged to the budget.
class Records {
 public:
  Records(const Source& input, const Reader& file, const Binary& binary,
          Binary::exception_blocks_t& blocks)
      : unwind_bytes_(input, file, binary),
        binary_(binary),
        blocks_(blocks),
        budget_(BUDGET_PER_FILE_BYTE * file.size() + BUDGET_SLACK) {}

  const RuntimeFunctionX64::unwind_info_t* x64(uint32_t rva, uint64_t entry_at) {
    return find(rva, entry_at, x64_, [&](const Reader& file, uint64_t offset, auto& record) {
      return decode_unwind_info(file, offset, budget_, blocks_.unwind_codes, record);
    });
  }

  const unwind_aarch64::UnpackedFunction::xdata_t* arm64(uint32_t rva, uint64_t entry_at) {
    return find(rva, entry_at, arm64_, [&](const Reader& file, uint64_t offset, auto& record) {
      return decode_xdata(file, offset, budget_, blocks_.unwind_codes, blocks_.epilog_scopes,
                          record);
    });
  }

  /// Points the records' spans into the buffers, which no longer grow: each record's
  /// parts follow those of the records kept before it (a table has records of one
  /// kind only).
  void finish();

 private:
  // The records of one kind and the one decoded last, with the name the log gives
  // them. One argument for all of it keeps find_other's arguments in registers: a
  // seventh, passed on the stack, cost the walk a frame pointer and with it the
  // registers that hold its position (each entry then stored and loaded it again).
  template <class Record>
  struct Kind {
    const char* what;
    stable_list<Record>& kept;
    uint64_t last_rva = UINT64_MAX;
    uint64_t last_offset = UINT64_MAX;
    const Record* last = nullptr;
  };

  // The record at `rva`: the last one again (the common case, kept small enough to
  // inline) or another, looked up and decoded.
  template <class Record, class Decode>
  const Record* find(uint32_t rva, uint64_t entry_at, Kind<Record>& kind, Decode&& decode) {
    if (rva == kind.last_rva) return kind.last;
    return find_other(rva, entry_at, kind, std::forward<Decode>(decode));
  }

  // Out of line, so that the common case stays small where it is inlined.
  template <class Record, class Decode>
  [[gnu::noinline]] const Record* find_other(uint32_t rva, uint64_t entry_at, Kind<Record>& kind,
                                             Decode&& decode) {
    const auto offset = rva_to_offset(rva);
    if (!offset) {
      QUOR::detail::log_debug("PE: {} RVA 0x{:x} of entry 0x{:x} outside the file", kind.what, rva,
                              entry_at);
      kind.last_rva = rva;
      kind.last_offset = UINT64_MAX;
      kind.last = nullptr;
      return nullptr;
    }
    kind.last_rva = rva;
    if (*offset != kind.last_offset) {
      // Decoded in place, and taken back when it does not decode.
      Record& record = kind.kept.emplace_back();
      kind.last_offset = *offset;
      kind.last = &record;
      if (!decode(unwind_bytes_.at(*offset), *offset, record)) {
        kind.kept.pop_back();
        kind.last = nullptr;
      }
    }
    return kind.last;
  }

  // Binary::rva_to_offset, through the run of RVAs the last one lay in: the records
  // of a table mostly lie in one section.
  std::optional<uint64_t> rva_to_offset(uint32_t rva) {
    if (rva - run_.begin >= run_.end - run_.begin) run_ = binary_.rva_run(rva);
    if (rva - run_.begin >= run_.end - run_.begin) return std::nullopt;
    return run_.offset + (rva - run_.begin);
  }

  UnwindBytes unwind_bytes_;
  const Binary& binary_;
  Binary::rva_run_t run_;
  Binary::exception_blocks_t& blocks_;
  DecodeBudget budget_;
  Kind<RuntimeFunctionX64::unwind_info_t> x64_{"unwind info", blocks_.x64_unwind};
  Kind<unwind_aarch64::UnpackedFunction::xdata_t> arm64_{".xdata", blocks_.arm64_xdata};
};

}  // namespace QUOR::PE::detail
