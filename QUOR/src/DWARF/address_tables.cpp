#include "DWARF/address_tables.hpp"

#include <algorithm>

#include "DWARF/constants.hpp"
#include "common/bulk_memory.hpp"
#include "common/log.hpp"

namespace QUOR::dwarf::detail {

bool AddressTables::start_unit(const UnitNode& unit) {
  code_.clear();
  for (const FunctionNode& function : unit.functions) {  // mostly ends at the first
    const bool has_code =
        (function.code == FunctionNode::Code::LOW_HIGH && is_code({function.low, function.high})) ||
        (function.code == FunctionNode::Code::RANGES &&
         std::any_of(function.extras->ranges.begin(), function.extras->ranges.end(),
                     [this](const Range& r) { return is_code(r); }));
    if (has_code) {
      code_.reserve(unit.functions.size());  // most functions have one range
      QUOR::detail::memory::prefer_huge_pages(code_.data(), code_.capacity() * sizeof(Range));
      return true;
    }
  }
  return false;
}

std::vector<Range> AddressTables::take_code() {
  std::vector<Range> code = std::move(code_);
  // A moved-from vector has no promised content, so it is emptied explicitly.
  code_.clear();
  const auto by_start = [](const Range& a, const Range& b) { return a.start < b.start; };
  if (!std::is_sorted(code.begin(), code.end(), by_start)) {
    std::sort(code.begin(), code.end(), by_start);
  }
  size_t kept = 0;  // merged in place: the unit's code is held once
  for (const Range& r : code) {
    // Ranges that merely touch are merged too: [0x10, 0x20), [0x18, 0x1c), [0x20, 0x30) become
    // [0x10, 0x30). The max keeps the end when a range lies inside the previous one. `kept` never
    // passes the range being read, so no unread range is overwritten.
    if (kept != 0 && r.start <= code[kept - 1].end) {
      code[kept - 1].end = std::max(code[kept - 1].end, r.end);
    } else {
      code[kept++] = r;
    }
  }
  code.resize(kept);
  code.shrink_to_fit();
  return code;
}

uint64_t AddressTables::range_list(const std::vector<Range>& ranges) {
  if (rnglists_.size() == 0) {
    rnglists_.u32(0);  // unit_length, patched by finish()
    rnglists_.u16(dw::VERSION);
    rnglists_.u8(asize_);
    rnglists_.u8(0);   // segment selector size
    rnglists_.u32(0);  // no offset table: lists are reached by section offset
  }
  const uint64_t offset = rnglists_.size();
  const size_t room = ranges.size() * (1 + 2 * size_t{asize_}) + 1 + 8;
  make_room(rnglists_, room);
  Cursor out = rnglists_.cursor(room);
  for (const Range& r : ranges) {
    if (!fits(r)) continue;
    out.u8(dw::RLE_start_end);
    out.fixed(r.start, asize_);
    out.fixed(r.end, asize_);
  }
  out.u8(dw::RLE_end_of_list);
  rnglists_.end_at(out);
  return offset;
}

void AddressTables::add_aranges(uint64_t unit_offset, const std::vector<Range>& code) {
  const uint64_t start = aranges_.size();
  aranges_.u32(0);  // unit_length, patched below
  aranges_.u16(2);
  aranges_.u32(static_cast<uint32_t>(unit_offset));
  aranges_.u8(asize_);
  aranges_.u8(0);
  while ((aranges_.size() - start) % (2u * asize_)) aranges_.u8(0);
  const size_t room = (code.size() + 1) * 2 * size_t{asize_} + 8;
  make_room(aranges_, room);
  Cursor out = aranges_.cursor(room);
  for (const Range& r : code) {
    out.fixed(r.start, asize_);
    out.fixed(r.end - r.start, asize_);
  }
  out.fixed(0, asize_);
  out.fixed(0, asize_);
  aranges_.end_at(out);
  aranges_.patch(start, aranges_.size() - start - 4, 4);
}

void AddressTables::make_room(ByteWriter& table, size_t room) {
  const size_t needed = static_cast<size_t>(table.size()) + room;
  if (table.capacity() < needed) table.adopt(out_.reuse(needed));
}

void AddressTables::finish() {
  // Without any range list there is no header to patch, and the table stays empty.
  if (rnglists_.size() != 0) rnglists_.patch(0, rnglists_.size() - 4, 4);
}

void warn_left_out(const char* kind, std::string_view owner, const char* what, const Range& range) {
  QUOR::detail::log_warn(
      "DWARF editor: {} '{}': {} [{:#x}, {:#x}) does not fit 32-bit addresses; it is left out",
      kind, owner, what, range.start, range.end);
}

void warn_left_out(const char* kind, std::string_view owner, const char* what, uint64_t address) {
  QUOR::detail::log_warn(
      "DWARF editor: {} '{}': {} {:#x} does not fit 32-bit addresses; it is left out", kind, owner,
      what, address);
}

}  // namespace QUOR::dwarf::detail
