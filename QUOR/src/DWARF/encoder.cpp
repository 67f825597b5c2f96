#include "DWARF/encoder.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "DWARF/byte_writer.hpp"
#include "DWARF/constants.hpp"
#include "DWARF/elf_file.hpp"
#include "common/log.hpp"

namespace QUOR::dwarf::detail {
namespace {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
// .debug_info goes to the output in pieces of about this size: the whole section
// is never held in memory.
constexpr size_t kChunk = size_t{1} << 20;
// Names repeat (parameter names above all); remembering the last string seen in
// each of this many slots shares most of them at a fixed cost in memory.
constexpr size_t kStringSlots = 4096;
// A DIE's shape finds its abbreviation through this many slots before the list.
constexpr size_t kShapeSlots = 256;

/// The tag, children flag and attribute forms of a DIE, as its abbreviation
/// declares them. Held in a few zero-padded words, so that comparing two shapes
/// and hashing one costs a handful of word operations.
class Shape {
 public:
  using value_type = uint8_t;
  static constexpr size_t kWords = 6;  // the largest DIE written has 9 attributes

  void clear() {
    words_.fill(0);
    size_ = 0;
    overflowed_ = false;
  }
  void push_back(uint8_t byte) {
    if (size_ == 8 * kWords) {
      overflowed_ = true;  // checked once the shape is complete, off the fast path
      return;
    }
    words_[size_ / 8] |= uint64_t{byte} << (8 * (size_ % 8));
    ++size_;
  }
  bool overflowed() const { return overflowed_; }
  /// The bytes, for the abbreviation table.
  void append_to(ByteWriter& out) const {
    for (size_t i = 0; i < size_; ++i)
      out.push_back(static_cast<uint8_t>(words_[i / 8] >> (8 * (i % 8))));
  }
  uint64_t hash() const {
    uint64_t h = size_;
    for (uint64_t word : words_) h = (h ^ word) * 0x9E3779B97F4A7C15;
    return h ^ (h >> 29);
  }
  bool operator==(const Shape& other) const {
    return size_ == other.size_ && words_ == other.words_;
  }

 private:
  std::array<uint64_t, kWords> words_{};
  size_t size_ = 0;
  bool overflowed_ = false;
};

class Encoder {
 public:
  /// Writes .debug_info to `out` from byte `info_start` on, and keeps the other
  /// (much smaller) sections for sections() to hand over.
  Encoder(Model& model, Output& out, uint64_t info_start)
      : model_(model),
        out_(out),
        info_start_(info_start),
        asize_(model.address_size()),
        info_(model.big_endian),
        abbrev_(model.big_endian),
        str_(model.big_endian),
        rnglists_(model.big_endian),
        aranges_(model.big_endian),
        ops_(model.big_endian) {
    info_.reserve(kChunk + 4096);
  }

  /// False (logged) when the output failed or the DWARF does not fit 32-bit DWARF.
  bool run() {
    size_t index = 0;
    for (UnitNode& unit : model_.units) {
      write_unit(unit, index++);
      if (failed_) return false;
    }
    abbrev_.u8(0);
    if (rnglists_.size() != 0) rnglists_.patch(0, rnglists_.size() - 4, 4);
    if (!flush()) return false;

    for (uint64_t size : {info_size(), str_.size(), rnglists_.size(), aranges_.size()}) {
      if (size > kMax32) return too_big(size);
    }
    for (const Fixup& fixup : fixups_) {
      if (fixup.target->die_offset == 0) {  // cannot happen: every type node is written
        QUOR::detail::log_error("DWARF editor: a type reference at {:#x} has no entry", fixup.at);
        return false;
      }
      if (!patch_info(fixup.at, fixup.target->die_offset - fixup.base)) return false;
    }
    return true;
  }

  uint64_t info_size() const { return info_flushed_ + info_.size(); }

  /// The sections held in memory, in the order of the section table; .debug_info
  /// (already written) is the second.
  std::vector<std::pair<std::string_view, const ByteWriter*>> sections() const {
    std::vector<std::pair<std::string_view, const ByteWriter*>> out = {
        {".debug_abbrev", &abbrev_}, {".debug_info", nullptr}, {".debug_str", &str_}};
    if (rnglists_.size()) out.push_back({".debug_rnglists", &rnglists_});
    if (aranges_.size()) out.push_back({".debug_aranges", &aranges_});
    return out;
  }

 private:
  struct Fixup {
    uint64_t at;  // where the 4-byte reference sits in .debug_info
    const TypeNode* target;
    uint64_t base;  // subtracted from the target's offset: the unit's, or 0
  };

  bool too_big(uint64_t size) {
    QUOR::detail::log_error(
        "DWARF editor: {:#x} bytes of debug information do not fit 32-bit DWARF", size);
    failed_ = true;
    return false;
  }

  // --- .debug_info, streamed

  /// Hands the buffered part of .debug_info to the output.
  bool flush() {
    if (!failed_ && info_.size() != 0) {
      if (info_size() > kMax32) {
        too_big(info_size());
      } else if (!out_.write_at(info_start_ + info_flushed_, info_.data(), info_.size())) {
        failed_ = true;
      }
    }
    info_flushed_ += info_.size();
    info_.clear();
    return !failed_;
  }

  /// Overwrites the 4 bytes at `at` of .debug_info, in the buffer or in the output.
  bool patch_info(uint64_t at, uint64_t value) {
    if (at >= info_flushed_) {
      info_.patch(at - info_flushed_, value, 4);
      return true;
    }
    ByteWriter bytes(model_.big_endian);
    bytes.u32(static_cast<uint32_t>(value));
    if (!out_.write_at(info_start_ + at, bytes.data(), 4)) failed_ = true;
    return !failed_;
  }

  // --- one DIE at a time: its shape (tag and attribute forms) becomes an
  // abbreviation shared by every DIE of that shape. Its values go straight to
  // .debug_info after one byte kept for the abbreviation's code, which end() fills
  // in (moving the values on the rare code that needs more than one byte).

  void begin(uint16_t tag, bool children) {
    shape_.clear();
    pending_.clear();
    die_start_ = info_.size();
    info_.u8(0);
    append_uleb(shape_, tag);
    shape_.push_back(children ? 1 : 0);
  }

  void attr(uint16_t at, uint8_t form) {
    if (at < 0x80 && form < 0x80) {  // what nearly every attribute is: one byte each
      shape_.push_back(static_cast<uint8_t>(at));
      shape_.push_back(form);
      return;
    }
    append_uleb(shape_, at);
    append_uleb(shape_, form);
  }

  /// Writes the DIE begun last; returns its offset in .debug_info.
  uint64_t end() {
    const uint64_t offset = info_flushed_ + die_start_;
    const uint64_t code = abbreviation();
    if (code < 0x80) {
      info_[die_start_] = static_cast<uint8_t>(code);
    } else {
      ByteWriter uleb(model_.big_endian);
      uleb.uleb(code);
      info_.open_gap(die_start_, uleb.size() - 1);
      std::memcpy(&info_[die_start_], uleb.data(), uleb.size());
      for (Fixup& fixup : pending_) fixup.at += uleb.size() - 1;
    }
    for (const Fixup& fixup : pending_) {
      fixups_.push_back({info_flushed_ + fixup.at, fixup.target, fixup.base});
    }
    if (info_.size() >= kChunk) flush();
    return offset;
  }

  uint64_t abbreviation() {
    if (shape_.overflowed()) throw std::length_error("a DIE with too many attributes");
    ShapeSlot& slot = shape_slots_[shape_.hash() % kShapeSlots];
    if (slot.code != 0 && slot.shape == shape_) return slot.code;
    auto found = std::find(abbreviations_.begin(), abbreviations_.end(), shape_);
    uint64_t code = static_cast<uint64_t>(found - abbreviations_.begin()) + 1;
    if (found == abbreviations_.end()) {  // a new shape: a new abbreviation
      abbreviations_.push_back(shape_);
      abbrev_.uleb(code);
      shape_.append_to(abbrev_);
      abbrev_.u8(0);
      abbrev_.u8(0);
    }
    slot = {shape_, code};
    return code;
  }

  void name(std::string_view text, uint16_t at = AT_name) {
    text = text.substr(0, text.find('\0'));  // what a reader of the string would see
    if (text.empty() && at == AT_name) return;
    if (text.size() < 4) {  // inline, it is no longer than an offset into .debug_str
      attr(at, FORM_string);
      info_.cstring(text);
      return;
    }
    attr(at, FORM_strp);
    info_.u32(static_cast<uint32_t>(string_offset(text)));
  }
  void address(uint16_t at, uint64_t value) {
    attr(at, FORM_addr);
    info_.fixed(value, asize_);
  }
  void udata(uint16_t at, uint64_t value) {
    attr(at, FORM_udata);
    info_.uleb(value);
  }
  void sdata(uint16_t at, int64_t value) {
    attr(at, FORM_sdata);
    info_.sleb(value);
  }
  void flag(uint16_t at) { attr(at, FORM_flag_present); }
  void sec_offset(uint16_t at, uint64_t offset) {
    attr(at, FORM_sec_offset);
    info_.u32(static_cast<uint32_t>(offset));
  }
  /// DW_AT_type, unless `type` is void or unset (which DWARF writes as no type).
  void type(const TypeNode* target) {
    if (target == nullptr || target->kind == TypeKind::VOID) return;
    const bool local = target->unit == unit_;
    const uint64_t base = local ? unit_->offset : 0;
    attr(AT_type, local ? FORM_ref4 : FORM_ref_addr);
    if (target->die_offset == 0) {  // not written yet: filled in at the end
      pending_.push_back({info_.size(), target, base});
      info_.u32(0);
    } else {
      info_.u32(static_cast<uint32_t>(target->die_offset - base));
    }
  }
  /// An expression of the operations in ops_.
  void expression(uint16_t at) {
    attr(at, FORM_exprloc);
    info_.uleb(ops_.size());
    info_.append(ops_);
  }

  uint64_t string_offset(std::string_view text) {
    const size_t hash = std::hash<std::string_view>{}(text);
    StringSlot& slot = strings_[hash % kStringSlots];
    if (slot.hash == hash && slot.text == text) return slot.offset;
    slot = {hash, text, str_.size()};
    str_.cstring(text);
    return slot.offset;
  }

  // --- the entries

  void write_unit(UnitNode& unit, size_t index) {
    unit_ = &unit;
    unit.offset = info_size();
    info_.u32(0);  // unit_length, patched below
    info_.u16(VERSION);
    info_.u8(UT_compile);
    info_.u8(asize_);
    info_.u32(0);  // every unit shares the one abbreviation table

    std::vector<Range> code = code_ranges(unit);
    bool children = !unit.entries.empty();
    begin(TAG_compile_unit, children);
    name(unit.producer.empty() ? std::string_view("QUOR") : std::string_view(unit.producer),
         AT_producer);
    attr(AT_language, FORM_data2);
    info_.u16(LANG_C99);
    if (unit.name.empty()) {
      generated_names_.push_back("unit" + std::to_string(index));
      name(generated_names_.back());
    } else {
      name(unit.name);
    }
    if (!code.empty()) {
      address(AT_low_pc, 0);  // the base of the unit's ranges; they are absolute
      sec_offset(AT_ranges, range_list(code));
    }
    end();

    for (const Entry& entry : unit.entries) {
      switch (entry.kind) {
        case Entry::Kind::TYPE: write_type(*static_cast<TypeNode*>(entry.node)); break;
        case Entry::Kind::FUNCTION: write_function(*static_cast<FunctionNode*>(entry.node)); break;
        case Entry::Kind::VARIABLE: write_variable(*static_cast<VariableNode*>(entry.node)); break;
      }
    }
    if (children) info_.u8(0);
    patch_info(unit.offset, info_size() - unit.offset - 4);
    if (!code.empty()) write_aranges(unit.offset, code);
  }

  void write_type(TypeNode& type) {
    bool children = false;
    switch (type.kind) {
      case TypeKind::VOID: return;
      case TypeKind::GENERIC:
        begin(TAG_unspecified_type, false);
        name(type.name);
        break;
      case TypeKind::POINTER:
        begin(TAG_pointer_type, false);
        attr(AT_byte_size, FORM_data1);
        info_.u8(asize_);
        this->type(type.target);
        break;
      case TypeKind::BASE:
        begin(TAG_base_type, false);
        name(type.name);
        udata(AT_byte_size, type.size);
        if (type.encoding != 0) {
          attr(AT_encoding, FORM_data1);
          info_.u8(static_cast<uint8_t>(type.encoding));
        }
        break;
      case TypeKind::ENUM:
        children = !type.fields.empty();
        begin(TAG_enumeration_type, children);
        name(type.name);
        udata(AT_byte_size, type.size);
        break;
      case TypeKind::FUNCTION:
        children = !type.fields.empty();
        begin(TAG_subroutine_type, children);
        name(type.name);
        flag(AT_prototyped);
        this->type(type.target);
        break;
      case TypeKind::STRUCT:
        children = !type.fields.empty();
        begin(static_cast<uint16_t>(type.tag), children);
        name(type.name);
        udata(AT_byte_size, type.size);
        break;
      case TypeKind::TYPEDEF:
        begin(TAG_typedef, false);
        name(type.name);
        this->type(type.target);
        break;
      case TypeKind::ARRAY:
        children = true;
        begin(TAG_array_type, true);
        name(type.name);
        this->type(type.target);
        break;
    }
    type.die_offset = end();
    if (!children) return;

    if (type.kind == TypeKind::ARRAY) {
      begin(TAG_subrange_type, false);
      udata(AT_count, type.count);
      end();
    }
    for (const Field& field : type.fields) {
      switch (type.kind) {
        case TypeKind::ENUM:
          begin(TAG_enumerator, false);
          name(field.name);
          sdata(AT_const_value, field.value);
          break;
        case TypeKind::FUNCTION:
          begin(TAG_formal_parameter, false);
          this->type(field.type);
          break;
        default:
          begin(TAG_member, false);
          name(field.name);
          this->type(field.type);
          sdata(AT_data_member_location, field.value);
          break;
      }
      end();
    }
    info_.u8(0);
  }

  // --- what a 32-bit target cannot hold: left out, with a warning naming its owner

  bool fits(uint64_t address) const { return asize_ == 8 || address <= kMax32; }
  bool fits(const Range& range) const { return fits(range.start) && fits(range.end); }

  void left_out(const char* kind, const std::string& owner, const char* what, const Range& r) {
    QUOR::detail::log_warn(
        "DWARF editor: {} '{}': {} [{:#x}, {:#x}) does not fit 32-bit addresses; it is left out",
        kind, owner, what, r.start, r.end);
  }
  void left_out(const char* kind, const std::string& owner, const char* what, uint64_t address) {
    QUOR::detail::log_warn(
        "DWARF editor: {} '{}': {} {:#x} does not fit 32-bit addresses; it is left out", kind,
        owner, what, address);
  }

  void write_function(const FunctionNode& function) {
    const bool any_block = std::any_of(function.blocks.begin(), function.blocks.end(),
                                       [this](const Range& r) { return fits(r); });
    const bool children = !function.parameters.empty() || !function.locals.empty() || any_block ||
                          !function.labels.empty();
    begin(TAG_subprogram, children);
    name(function.name);
    if (function.external) flag(AT_external);
    type(function.return_type);
    switch (function.code) {
      case FunctionNode::Code::NONE: break;
      case FunctionNode::Code::ADDRESS:
        if (fits(function.low)) {
          address(AT_low_pc, function.low);
        } else {
          left_out("function", function.name, "the address", function.low);
        }
        break;
      case FunctionNode::Code::LOW_HIGH:
        if (fits(Range{function.low, function.high})) {
          address(AT_low_pc, function.low);
          address(AT_high_pc, function.high);
        } else {
          left_out("function", function.name, "the range", Range{function.low, function.high});
        }
        break;
      case FunctionNode::Code::RANGES:
        for (const Range& r : function.ranges) {
          if (!fits(r)) left_out("function", function.name, "the range", r);
        }
        sec_offset(AT_ranges, range_list(function.ranges));
        break;
    }
    if (!function.locals.empty()) {
      ops_.clear();
      ops_.u8(OP_call_frame_cfa);
      expression(AT_frame_base);
    }
    end();
    if (!children) return;

    for (const Field& parameter : function.parameters) {
      begin(TAG_formal_parameter, false);
      name(parameter.name);
      type(parameter.type);
      end();
    }
    for (const auto& local : function.locals) write_variable(*local);
    for (const Range& block : function.blocks) {
      if (!fits(block)) {
        left_out("function", function.name, "the lexical block", block);
        continue;
      }
      begin(TAG_lexical_block, false);
      address(AT_low_pc, block.start);
      address(AT_high_pc, block.end);
      end();
    }
    for (const LabelNode& label : function.labels) {
      begin(TAG_label, false);
      name(label.name);
      if (fits(label.address)) {
        address(AT_low_pc, label.address);
      } else {
        left_out("function", function.name, "the address of a label", label.address);
      }
      end();
    }
    info_.u8(0);
  }

  void write_variable(const VariableNode& variable) {
    begin(TAG_variable, false);
    name(variable.name);
    if (variable.external) flag(AT_external);
    type(variable.type);
    ops_.clear();
    switch (variable.location) {
      case VariableNode::Location::NONE: break;
      case VariableNode::Location::ADDRESS:
        if (!fits(variable.value)) {
          left_out("variable", variable.name, "the address", variable.value);
          break;
        }
        ops_.u8(OP_addr);
        ops_.fixed(variable.value, asize_);
        break;
      case VariableNode::Location::STACK:
        ops_.u8(OP_fbreg);
        ops_.sleb(static_cast<int64_t>(variable.value));
        break;
    }
    if (ops_.size()) expression(AT_location);
    end();
  }

  // --- address tables

  /// The unit's code, for its DW_AT_ranges and .debug_aranges: every non-empty
  /// range of its functions that the target can hold, sorted and merged.
  std::vector<Range> code_ranges(const UnitNode& unit) const {
    std::vector<Range> code;
    for (const FunctionNode& function : unit.functions) {
      if (function.code == FunctionNode::Code::LOW_HIGH) {
        const Range r{function.low, function.high};
        if (r.start < r.end && fits(r)) code.push_back(r);
      } else if (function.code == FunctionNode::Code::RANGES) {
        for (const Range& r : function.ranges) {
          if (r.start < r.end && fits(r)) code.push_back(r);
        }
      }
    }
    const auto by_start = [](const Range& a, const Range& b) { return a.start < b.start; };
    if (!std::is_sorted(code.begin(), code.end(), by_start)) {
      std::sort(code.begin(), code.end(), by_start);
    }
    size_t kept = 0;  // merged in place: the unit's code is held once
    for (const Range& r : code) {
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

  /// Appends a list of DW_RLE_start_end records; returns its offset.
  uint64_t range_list(const std::vector<Range>& ranges) {
    if (rnglists_.size() == 0) {
      rnglists_.u32(0);  // unit_length, patched at the end
      rnglists_.u16(VERSION);
      rnglists_.u8(asize_);
      rnglists_.u8(0);   // segment selector size
      rnglists_.u32(0);  // no offset table: lists are reached by section offset
    }
    uint64_t offset = rnglists_.size();
    for (const Range& r : ranges) {
      if (!fits(r)) continue;
      rnglists_.u8(RLE_start_end);
      rnglists_.fixed(r.start, asize_);
      rnglists_.fixed(r.end, asize_);
    }
    rnglists_.u8(RLE_end_of_list);
    return offset;
  }

  void write_aranges(uint64_t unit_offset, const std::vector<Range>& code) {
    uint64_t start = aranges_.size();
    aranges_.u32(0);  // unit_length, patched below
    aranges_.u16(2);
    aranges_.u32(static_cast<uint32_t>(unit_offset));
    aranges_.u8(asize_);
    aranges_.u8(0);
    while ((aranges_.size() - start) % (2u * asize_)) aranges_.u8(0);
    for (const Range& r : code) {
      aranges_.fixed(r.start, asize_);
      aranges_.fixed(r.end - r.start, asize_);
    }
    aranges_.fixed(0, asize_);
    aranges_.fixed(0, asize_);
    aranges_.patch(start, aranges_.size() - start - 4, 4);
  }

  struct StringSlot {
    size_t hash = 0;
    std::string_view text;
    uint64_t offset = 0;
  };

  Model& model_;
  Output& out_;
  const uint64_t info_start_;
  uint8_t asize_;
  ByteWriter info_, abbrev_, str_, rnglists_, aranges_;
  uint64_t info_flushed_ = 0;  // bytes of .debug_info already in the output
  bool failed_ = false;
  const UnitNode* unit_ = nullptr;

  struct ShapeSlot {
    Shape shape;
    uint64_t code = 0;  // 0: empty
  };

  Shape shape_;
  uint64_t die_start_ = 0;      // where the DIE being built starts in info_
  ByteWriter ops_;              // the operations of the expression being built
  std::vector<Fixup> pending_;  // of the DIE being built, offsets into info_
  std::vector<Fixup> fixups_;
  std::vector<Shape> abbreviations_;  // code n is element n - 1; a few dozen at most
  std::array<ShapeSlot, kShapeSlots> shape_slots_{};
  std::array<StringSlot, kStringSlots> strings_{};
  std::deque<std::string> generated_names_;  // stable: strings_ keeps views of them
};

}  // namespace

std::optional<uint64_t> write_debug_file(Model& model, Output& out) {
  for (UnitNode& unit : model.units) {
    for (TypeNode& type : unit.types) type.die_offset = 0;
  }
  const ElfTarget target{model.machine, model.is_64, model.big_endian};
  const uint64_t info_start = elf_header_size(target);
  Encoder encoder(model, out, info_start);
  if (!encoder.run()) return std::nullopt;

  // .debug_info is in place; the other sections follow it.
  std::vector<PlacedSection> placed;
  uint64_t end = info_start + encoder.info_size();
  for (const auto& [name, bytes] : encoder.sections()) {
    if (bytes == nullptr) {
      placed.push_back({name, info_start, encoder.info_size()});
      continue;
    }
    if (!out.write_at(end, bytes->data(), bytes->size())) return std::nullopt;
    placed.push_back({name, end, bytes->size()});
    end += bytes->size();
  }
  const ElfTrailer trailer = elf_trailer(target, placed, end);
  const uint64_t total = end + trailer.bytes.size();
  if (!model.is_64 && total > kMax32) {
    QUOR::detail::log_error("DWARF editor: {:#x} bytes do not fit a 32-bit ELF file", total);
    return std::nullopt;
  }
  const std::vector<uint8_t> header = elf_header(target, trailer);
  if (!out.write_at(end, trailer.bytes.data(), trailer.bytes.size()) ||
      !out.write_at(0, header.data(), header.size())) {
    return std::nullopt;
  }
  return total;
}

}  // namespace QUOR::dwarf::detail
