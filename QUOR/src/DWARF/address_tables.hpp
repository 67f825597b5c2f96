#pragma once
// The sections that map addresses to code: .debug_rnglists (the ranges of a
// function or a unit) and .debug_aranges (each unit's code), and what a target's
// address size can hold.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DWARF/byte_writer.hpp"
#include "DWARF/model.hpp"
#include "DWARF/output.hpp"

namespace QUOR::dwarf::detail {

class AddressTables {
 public:
  /// The tables grow into buffers `out` is done with where one is large enough:
  /// the unit's list of ranges and its .debug_aranges set, a few bytes each of its
  /// functions, come at the end of the unit, when .debug_info's buffers are free.
  AddressTables(bool big_endian, uint8_t address_size, Output& out)
      : asize_(address_size), out_(out), rnglists_(big_endian), aranges_(big_endian) {}

  uint8_t address_size() const { return asize_; }

  /// Whether the target's addresses can hold `address` (or both ends of `range`).
  bool fits(uint64_t address) const { return asize_ == 8 || address <= UINT32_MAX; }
  bool fits(const Range& range) const { return fits(range.start) && fits(range.end); }

  /// Starts recording the code of `unit`, for its DW_AT_ranges and .debug_aranges:
  /// every non-empty range of its functions that the target can hold. Whether it
  /// has any (known before its functions are written: its DIE says so first).
  bool start_unit(const UnitNode& unit);
  /// Records the code of `function`, a function of the unit started last.
  void add_code(const FunctionNode& function) {
    if (function.code == FunctionNode::Code::LOW_HIGH) {
      add_code(Range{function.low, function.high});
    } else if (function.code == FunctionNode::Code::RANGES) {
      for (const Range& r : function.extras->ranges) add_code(r);
    }
  }
  /// The code recorded since start_unit(), sorted and merged.
  std::vector<Range> take_code();

  /// Appends a list of DW_RLE_start_end records of the ranges that fit; returns
  /// its offset in .debug_rnglists.
  uint64_t range_list(const std::vector<Range>& ranges);

  /// Appends the .debug_aranges set of the unit at `unit_offset` of .debug_info.
  void add_aranges(uint64_t unit_offset, const std::vector<Range>& code);

  /// Closes the tables once every unit is written.
  void finish();

  /// The sections, which the encoder hands to the output once every unit is written.
  ByteWriter& rnglists() { return rnglists_; }
  ByteWriter& aranges() { return aranges_; }

 private:
  bool is_code(const Range& r) const { return r.start < r.end && fits(r); }
  /// Room for `room` more bytes in `table`, in a buffer of out_'s if it has one.
  void make_room(ByteWriter& table, size_t room);
  void add_code(const Range& r) {
    if (is_code(r)) code_.push_back(r);
  }

  uint8_t asize_;
  Output& out_;
  std::vector<Range> code_;
  ByteWriter rnglists_, aranges_;
};

/// Warns that `what` of `kind` `owner` (its address, or range [start, end)) does
/// not fit 32-bit addresses and is left out.
void warn_left_out(const char* kind, std::string_view owner, const char* what, const Range& range);
void warn_left_out(const char* kind, std::string_view owner, const char* what, uint64_t address);

}  // namespace QUOR::dwarf::detail
