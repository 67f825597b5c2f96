#pragma once
// .debug_info, written one DIE at a time and streamed to the output in pieces, with
// .debug_abbrev and .debug_str made alongside. A writer of each kind of entry
// (entries.hpp) calls begin(), one value call per attribute, then end().
//
// A DIE's values go straight to .debug_info after one byte kept for its
// abbreviation's code, which end() fills in (moving the values on the rare code that
// needs more than one byte). The calls made millions of times are defined here, so
// that every writer inlines them.
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "DWARF/abbreviations.hpp"
#include "DWARF/byte_writer.hpp"
#include "DWARF/constants.hpp"
#include "DWARF/model.hpp"
#include "DWARF/output.hpp"

namespace QUOR::dwarf::detail {

class InfoWriter {
 public:
  /// Writes .debug_info to `out` from byte `start` on.
  InfoWriter(Output& out, uint64_t start, bool big_endian, uint8_t address_size);

  /// Bytes of .debug_info so far.
  uint64_t size() const { return flushed_ + info_.size(); }
  /// False once the output failed or the DWARF outgrew 32-bit DWARF (logged).
  bool ok() const { return !failed_; }

  // --- units

  /// Starts the unit `unit` at the current offset: its header, with the length
  /// filled in by end_unit(). References to its own types are unit-relative.
  void begin_unit(UnitNode& unit);
  void end_unit(const UnitNode& unit);

  // --- one DIE

  /// A DIE being written: begin() makes room for all of it once (a DIE is at most
  /// ShapeKey::kMaxAttributes values of a few bytes each), and its values go
  /// through a cursor with no check of their own while its shape is built beside
  /// them. A writer keeps it in a local, whose fields the compiler holds in
  /// registers; one DIE at a time, closed by end().
  class Die {
   public:
    /// A name as DW_FORM_string or DW_FORM_strp (nothing for an empty DW_AT_name).
    /// The model holds names as a reader sees them: up to their first NUL.
    template <uint16_t kAttribute = dw::AT_name>
    [[gnu::always_inline]] void name(std::string_view text) {
      if (text.size() < 4) {  // inline, it is no longer than an offset into .debug_str
        if (text.empty() && kAttribute == dw::AT_name) return;
        attr<kAttribute, dw::FORM_string>();
        out_.short_cstring(text.data(), text.size());
        return;
      }
      attr<kAttribute, dw::FORM_strp>();
      out_.u32(static_cast<uint32_t>(writer_.string_offset(text)));
    }
    template <uint16_t kAttribute>
    void address(uint64_t value) {
      attr<kAttribute, dw::FORM_addr>();
      out_.fixed(value, writer_.asize_);
    }
    template <uint16_t kAttribute>
    void data1(uint8_t value) {
      attr<kAttribute, dw::FORM_data1>();
      out_.u8(value);
    }
    template <uint16_t kAttribute>
    void data2(uint16_t value) {
      attr<kAttribute, dw::FORM_data2>();
      out_.fixed(value, 2);
    }
    template <uint16_t kAttribute>
    void udata(uint64_t value) {
      attr<kAttribute, dw::FORM_udata>();
      out_.uleb(value);
    }
    template <uint16_t kAttribute>
    void sdata(int64_t value) {
      attr<kAttribute, dw::FORM_sdata>();
      out_.sleb(value);
    }
    template <uint16_t kAttribute>
    void flag() {
      attr<kAttribute, dw::FORM_flag_present>();
    }
    template <uint16_t kAttribute>
    void sec_offset(uint64_t offset) {
      attr<kAttribute, dw::FORM_sec_offset>();
      out_.u32(static_cast<uint32_t>(offset));
    }
    /// A 4-byte section offset known only later: 0 for now, filled in with
    /// InfoWriter::fill_in() at the .debug_info offset returned.
    template <uint16_t kAttribute>
    uint64_t sec_offset_filled_in_later() {
      attr<kAttribute, dw::FORM_sec_offset>();
      const uint64_t at = writer_.flushed_ + writer_.offset_in_buffer(out_);
      out_.u32(0);
      return at;
    }
    /// DW_AT_type, unless `type` is void or unset (which DWARF writes as no type).
    void type(const TypeNode* target) {
      if (target == nullptr || target->kind == TypeKind::VOID) return;
      const UnitNode* unit = writer_.unit_;
      const bool local = target->unit == unit;
      const uint64_t base = local ? unit->offset : 0;
      if (local) {
        attr<dw::AT_type, dw::FORM_ref4>();
      } else {
        attr<dw::AT_type, dw::FORM_ref_addr>();
      }
      if (target->die_offset == 0) {  // not written yet: filled in at the end
        writer_.pending_.push_back({writer_.offset_in_buffer(out_), target, base});
        pending_ = true;
        out_.u32(0);
      } else {
        out_.u32(static_cast<uint32_t>(target->die_offset - base));
      }
    }
    /// An expression of the operations `write_operations(Cursor&)` appends, at most
    /// kMaxExpression bytes: its length byte is filled in once they are written.
    template <uint16_t kAttribute, class Operations>
    void expression(Operations&& write_operations) {
      attr<kAttribute, dw::FORM_exprloc>();
      uint8_t* length = out_.at();
      out_.u8(0);
      write_operations(out_);
      *length = static_cast<uint8_t>(out_.at() - length - 1);
    }

   private:
    friend class InfoWriter;
    Die(InfoWriter& writer, Cursor out, ShapeKey shape)
        : writer_(writer), out_(out), shape_(shape) {}

    /// The attribute kAttribute of form kForm, its value written by the caller.
    template <uint16_t kAttribute, uint8_t kForm>
    void attr() {
      static_assert(attribute_number(kAttribute, kForm) != 0,
                    "a pair missing from kAttributeForms");
      shape_.add(attribute_number(kAttribute, kForm));
    }

    InfoWriter& writer_;
    Cursor out_;
    ShapeKey shape_;
    bool pending_ = false;  // a reference to a type not written yet
  };

  /// The most bytes an expression's operations write (an operation and an address
  /// or a LEB128 number).
  static constexpr size_t kMaxExpression = 16;

  /// Starts a DIE of `kTag`; begin(tag, ...) for a tag known only at run time.
  template <uint16_t kTag>
  Die begin(bool children) {
    static_assert(tag_number(kTag) != 0, "a tag missing from kTags");
    return begin_number(tag_number(kTag), children);
  }
  Die begin(uint16_t tag, bool children) { return begin_number(tag_number(tag), children); }

  /// Writes `die`, the DIE begun last; returns its offset in .debug_info.
  uint64_t end(const Die& die) {
    info_.end_at(die.out_);
    const uint64_t offset = flushed_ + die_start_;
    const uint64_t code = abbreviations_.code(die.shape_.key());
    if (code < 0x80 && !die.pending_) {
      info_[die_start_] = static_cast<uint8_t>(code);
    } else {
      finish_die(code);
    }
    if (info_.size() >= kChunk) flush();
    return offset;
  }

  /// Closes the children of the DIE written last with children.
  void end_children() { info_.u8(0); }

  /// Writes the 4-byte `value` at `at` of .debug_info, written already (what
  /// Die::sec_offset_filled_in_later() left); false (logged) when the output fails.
  bool fill_in(uint64_t at, uint64_t value) { return patch(at, value); }

  // --- the end

  /// Hands the rest of .debug_info to the output, checks that it, .debug_str and
  /// the sizes of `other_sections` fit 32-bit DWARF, and fills in the references to
  /// types written after them. False (logged) on failure.
  bool finish(std::initializer_list<uint64_t> other_sections);

  /// Makes room in .debug_str for `bytes` (a bound the model keeps, which shared
  /// names make loose: past kMaxStringRoom it grows as needed instead).
  void reserve_strings(uint64_t bytes) {
    str_.reserve(static_cast<size_t>(bytes < kMaxStringRoom ? bytes : kMaxStringRoom));
  }

  /// Told how many entries the units hold: with enough of them to fill a chunk,
  /// has the output make a buffer for the next chunk ready while the first fills.
  void expect_entries(uint64_t entries) {
    if (entries >= kChunk / kFewBytesAnEntry) out_.prepare(kChunk + kDieRoom);
  }

  /// The sections kept whole, which the encoder hands to the output at the end.
  ByteWriter& abbreviations() { return abbreviations_.table(); }
  ByteWriter& strings() { return str_; }

 private:
  // .debug_info goes to the output in pieces of about this size: the whole section
  // is never held in memory.
  static constexpr size_t kChunk = size_t{1} << 20;
  // Names repeat (parameter names above all); remembering the last string seen in
  // each of this many slots shares most of them at a fixed cost in memory.
  static constexpr size_t kStringSlots = 4096;
  static constexpr uint64_t kMaxStringRoom = uint64_t{256} << 20;
  // What an entry of a unit (a function with its name and code, a type) takes of
  // .debug_info at the least, as good as always.
  static constexpr uint64_t kFewBytesAnEntry = 16;

  struct Fixup {
    uint64_t at;  // where the 4-byte reference sits in .debug_info
    const TypeNode* target;
    uint64_t base;  // subtracted from the target's offset: the unit's, or 0
  };
  // A slot is 12 bytes, so that the table stays in the nearest cache: the string
  // itself is compared where it lies in .debug_str. An offset past 4 GiB is cut,
  // but then .debug_str does not fit 32-bit DWARF and the write fails anyway.
  struct StringSlot {
    uint32_t hash = 0;
    uint32_t offset = 0;
    uint32_t length_plus_1 = 0;  // 0: empty
  };

  /// The offset of `text` (4 bytes or more) in .debug_str, added unless the slot
  /// its hash picks holds it already.
  uint64_t string_offset(std::string_view text);

  // Room for any DIE: its code and at most ShapeKey::kMaxAttributes values, none
  // longer than an expression, and the 8 bytes a cursor's fixed() stores.
  static constexpr size_t kDieRoom = 4096;
  static_assert(3 + ShapeKey::kMaxAttributes * (2 + kMaxExpression) + 8 <= kDieRoom);

  Die begin_number(uint64_t tag, bool children) {
    ShapeKey shape;
    shape.begin(tag, children);
    die_start_ = info_.size();
    Cursor out = info_.cursor(kDieRoom);
    out.u8(0);  // the abbreviation's code, filled in by end()
    return Die(*this, out, shape);
  }
  /// Where `cursor` (into the buffered part of .debug_info) stands in the buffer.
  uint64_t offset_in_buffer(const Cursor& cursor) const {
    return static_cast<uint64_t>(cursor.at() - info_.data());
  }
  /// end() for a code of more than one byte, or a DIE with references to fill in.
  void finish_die(uint64_t code);
  /// Gives the buffered part of .debug_info, its buffer with it, to the output;
  /// with `more` to come, goes on in a buffer the output is done with, or a new one.
  bool flush(bool more = true);
  /// Overwrites the 4 bytes at `at` of .debug_info, in the buffer or in the output.
  bool patch(uint64_t at, uint64_t value);
  bool too_big(uint64_t size);

  Output& out_;
  const uint64_t start_;
  const bool big_endian_;
  const uint8_t asize_;
  ByteWriter info_;
  uint64_t flushed_ = 0;  // bytes of .debug_info already in the output
  bool failed_ = false;
  const UnitNode* unit_ = nullptr;

  Abbreviations abbreviations_;
  uint64_t die_start_ = 0;      // where the DIE being built starts in info_
  std::vector<Fixup> pending_;  // of the DIE being built, offsets into info_; emptied by end()
  std::vector<Fixup> fixups_;

  ByteWriter str_;
  std::vector<StringSlot> strings_;
};

}  // namespace QUOR::dwarf::detail
