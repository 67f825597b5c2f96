#include "DWARF/encoder.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "DWARF/byte_writer.hpp"
#include "DWARF/constants.hpp"
#include "common/log.hpp"

namespace QUOR::dwarf::detail {
namespace {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

class Encoder {
 public:
  explicit Encoder(Model& model)
      : model_(model),
        asize_(model.address_size()),
        info_(model.big_endian),
        abbrev_(model.big_endian),
        str_(model.big_endian),
        rnglists_(model.big_endian),
        aranges_(model.big_endian),
        values_(model.big_endian) {}

  std::optional<std::vector<Section>> run() {
    size_t index = 0;
    for (UnitNode& unit : model_.units) write_unit(unit, index++);
    abbrev_.u8(0);
    if (rnglists_.size() != 0) rnglists_.patch(0, rnglists_.size() - 4, 4);

    for (const std::vector<uint8_t>* section :
         {&info_.bytes(), &str_.bytes(), &rnglists_.bytes(), &aranges_.bytes()}) {
      if (section->size() > kMax32) {
        QUOR::detail::log_error(
            "DWARF editor: {:#x} bytes of debug information do not fit 32-bit DWARF",
            section->size());
        return std::nullopt;
      }
    }
    for (const Fixup& fixup : fixups_) {
      if (fixup.target->die_offset == 0) {  // cannot happen: every type node is written
        QUOR::detail::log_error("DWARF editor: a type reference at {:#x} has no entry", fixup.at);
        return std::nullopt;
      }
      info_.patch(fixup.at, fixup.target->die_offset - fixup.base, 4);
    }

    std::vector<Section> out;
    out.push_back({".debug_abbrev", std::move(abbrev_.bytes())});
    out.push_back({".debug_info", std::move(info_.bytes())});
    out.push_back({".debug_str", std::move(str_.bytes())});
    if (rnglists_.size()) out.push_back({".debug_rnglists", std::move(rnglists_.bytes())});
    if (aranges_.size()) out.push_back({".debug_aranges", std::move(aranges_.bytes())});
    return out;
  }

 private:
  struct Fixup {
    uint64_t at;  // where the 4-byte reference sits in .debug_info
    const TypeNode* target;
    uint64_t base;  // subtracted from the target's offset: the unit's, or 0
  };

  // --- one DIE at a time: its shape (tag and attribute forms) becomes an
  // abbreviation shared by every DIE of that shape; its values go to values_.

  void begin(uint16_t tag, bool children) {
    shape_.clear();
    values_.bytes().clear();
    pending_.clear();
    // Tags are below 0x4000: two LEB bytes at most.
    if (tag >= 0x80) shape_.push_back(static_cast<char>((tag & 0x7f) | 0x80));
    shape_.push_back(static_cast<char>(tag >= 0x80 ? tag >> 7 : tag));
    shape_.push_back(children ? 1 : 0);
  }

  void attr(uint16_t at, uint8_t form) {
    // Every attribute and form number used here is below 0x80: one LEB byte each.
    shape_.push_back(static_cast<char>(at & 0x7f));
    shape_.push_back(static_cast<char>(form));
  }

  /// Writes the DIE begun last; returns its offset in .debug_info.
  uint64_t end() {
    uint64_t offset = info_.size();
    info_.uleb(abbreviation());
    uint64_t base = info_.size();
    info_.append(values_.bytes());
    for (const Fixup& fixup : pending_)
      fixups_.push_back({base + fixup.at, fixup.target, fixup.base});
    return offset;
  }

  uint64_t abbreviation() {
    auto [it, added] = abbreviations_.try_emplace(shape_, abbreviations_.size() + 1);
    if (added) {
      abbrev_.uleb(it->second);
      abbrev_.bytes().insert(abbrev_.bytes().end(), shape_.begin(), shape_.end());
      abbrev_.u8(0);
      abbrev_.u8(0);
    }
    return it->second;
  }

  void name(std::string_view text, uint16_t at = AT_name) {
    if (text.empty() && at == AT_name) return;
    attr(at, FORM_strp);
    values_.u32(static_cast<uint32_t>(string_offset(text)));
  }
  void address(uint16_t at, uint64_t value) {
    attr(at, FORM_addr);
    values_.fixed(value, asize_);
  }
  void udata(uint16_t at, uint64_t value) {
    attr(at, FORM_udata);
    values_.uleb(value);
  }
  void sdata(uint16_t at, int64_t value) {
    attr(at, FORM_sdata);
    values_.sleb(value);
  }
  void flag(uint16_t at) { attr(at, FORM_flag_present); }
  void sec_offset(uint16_t at, uint64_t offset) {
    attr(at, FORM_sec_offset);
    values_.u32(static_cast<uint32_t>(offset));
  }
  /// DW_AT_type, unless `type` is void or unset (which DWARF writes as no type).
  void type(const TypeNode* target) {
    if (target == nullptr || target->kind == TypeKind::VOID) return;
    bool local = target->unit == unit_;
    attr(AT_type, local ? FORM_ref4 : FORM_ref_addr);
    pending_.push_back({values_.size(), target, local ? unit_->offset : 0});
    values_.u32(0);
  }
  void expression(uint16_t at, const ByteWriter& ops) {
    attr(at, FORM_exprloc);
    values_.uleb(ops.size());
    values_.append(ops.bytes());
  }

  uint64_t string_offset(std::string_view text) {
    auto [it, added] = strings_.try_emplace(text, str_.size());
    if (added) str_.cstring(text);
    return it->second;
  }

  // --- the entries

  void write_unit(UnitNode& unit, size_t index) {
    unit_ = &unit;
    unit.offset = info_.size();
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
    values_.u16(LANG_C99);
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
    info_.patch(unit.offset, info_.size() - unit.offset - 4, 4);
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
        values_.u8(asize_);
        this->type(type.target);
        break;
      case TypeKind::BASE:
        begin(TAG_base_type, false);
        name(type.name);
        udata(AT_byte_size, type.size);
        if (type.encoding != 0) {
          attr(AT_encoding, FORM_data1);
          values_.u8(static_cast<uint8_t>(type.encoding));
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

  void write_function(const FunctionNode& function) {
    bool children = !function.parameters.empty() || !function.locals.empty() ||
                    !function.blocks.empty() || !function.labels.empty();
    begin(TAG_subprogram, children);
    name(function.name);
    if (function.external) flag(AT_external);
    type(function.return_type);
    switch (function.code) {
      case FunctionNode::Code::NONE: break;
      case FunctionNode::Code::ADDRESS: address(AT_low_pc, function.low); break;
      case FunctionNode::Code::LOW_HIGH:
        address(AT_low_pc, function.low);
        address(AT_high_pc, function.high);
        break;
      case FunctionNode::Code::RANGES: sec_offset(AT_ranges, range_list(function.ranges)); break;
    }
    if (!function.locals.empty()) {
      ByteWriter ops(model_.big_endian);
      ops.u8(OP_call_frame_cfa);
      expression(AT_frame_base, ops);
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
      begin(TAG_lexical_block, false);
      address(AT_low_pc, block.start);
      address(AT_high_pc, block.end);
      end();
    }
    for (const LabelNode& label : function.labels) {
      begin(TAG_label, false);
      name(label.name);
      address(AT_low_pc, label.address);
      end();
    }
    info_.u8(0);
  }

  void write_variable(const VariableNode& variable) {
    begin(TAG_variable, false);
    name(variable.name);
    if (variable.external) flag(AT_external);
    type(variable.type);
    ByteWriter ops(model_.big_endian);
    switch (variable.location) {
      case VariableNode::Location::NONE: break;
      case VariableNode::Location::ADDRESS:
        ops.u8(OP_addr);
        ops.fixed(variable.value, asize_);
        break;
      case VariableNode::Location::STACK:
        ops.u8(OP_fbreg);
        ops.sleb(static_cast<int64_t>(variable.value));
        break;
    }
    if (ops.size()) expression(AT_location, ops);
    end();
  }

  // --- address tables

  /// The unit's code, for its DW_AT_ranges and .debug_aranges: every non-empty
  /// range of its functions, sorted and merged.
  static std::vector<Range> code_ranges(const UnitNode& unit) {
    std::vector<Range> code;
    for (const FunctionNode& function : unit.functions) {
      if (function.code == FunctionNode::Code::LOW_HIGH && function.low < function.high) {
        code.push_back({function.low, function.high});
      } else if (function.code == FunctionNode::Code::RANGES) {
        for (const Range& r : function.ranges) {
          if (r.start < r.end) code.push_back(r);
        }
      }
    }
    std::sort(code.begin(), code.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& r : code) {
      if (!merged.empty() && r.start <= merged.back().end) {
        merged.back().end = std::max(merged.back().end, r.end);
      } else {
        merged.push_back(r);
      }
    }
    return merged;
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

  Model& model_;
  uint8_t asize_;
  ByteWriter info_, abbrev_, str_, rnglists_, aranges_;
  const UnitNode* unit_ = nullptr;

  std::string shape_;
  ByteWriter values_;
  std::vector<Fixup> pending_;  // of the DIE being built, offsets into values_
  std::vector<Fixup> fixups_;
  std::unordered_map<std::string, uint64_t> abbreviations_;
  std::unordered_map<std::string_view, uint64_t> strings_;
  std::deque<std::string> generated_names_;  // stable: strings_ keeps views of them
};

}  // namespace

std::optional<std::vector<Section>> encode(Model& model) {
  for (UnitNode& unit : model.units) {
    for (TypeNode& type : unit.types) type.die_offset = 0;
  }
  return Encoder(model).run();
}

}  // namespace QUOR::dwarf::detail
