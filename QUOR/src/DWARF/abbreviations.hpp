#pragma once
// .debug_abbrev: every DIE's shape (its tag, children flag and attribute forms)
// becomes an abbreviation shared by every DIE of that shape. A file has a few dozen
// shapes and millions of DIEs, so finding the code of a DIE's shape is on the hot
// path. The writers use a closed set of tags and of (attribute, form) pairs, each
// with a 5-bit number, so a DIE's whole shape is one 64-bit key built with a shift
// and an or per attribute, and looked up as one word.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DWARF/byte_writer.hpp"
#include "DWARF/constants.hpp"

namespace QUOR::dwarf::detail {

struct AttributeForm {
  uint16_t attribute;
  uint8_t form;
};

/// Every (attribute, form) pair a writer uses; a pair's number is its index + 1.
inline constexpr AttributeForm kAttributeForms[] = {
    {dw::AT_name, dw::FORM_string},           {dw::AT_name, dw::FORM_strp},
    {dw::AT_producer, dw::FORM_string},       {dw::AT_producer, dw::FORM_strp},
    {dw::AT_language, dw::FORM_data2},        {dw::AT_low_pc, dw::FORM_addr},
    {dw::AT_high_pc, dw::FORM_addr},          {dw::AT_ranges, dw::FORM_sec_offset},
    {dw::AT_byte_size, dw::FORM_data1},       {dw::AT_byte_size, dw::FORM_udata},
    {dw::AT_encoding, dw::FORM_data1},        {dw::AT_prototyped, dw::FORM_flag_present},
    {dw::AT_external, dw::FORM_flag_present}, {dw::AT_type, dw::FORM_ref4},
    {dw::AT_type, dw::FORM_ref_addr},         {dw::AT_count, dw::FORM_udata},
    {dw::AT_const_value, dw::FORM_sdata},     {dw::AT_data_member_location, dw::FORM_sdata},
    {dw::AT_frame_base, dw::FORM_exprloc},    {dw::AT_location, dw::FORM_exprloc},
};

/// Every tag a writer uses; a tag's number is its index + 1.
inline constexpr uint16_t kTags[] = {
    dw::TAG_array_type,       dw::TAG_class_type,      dw::TAG_enumeration_type,
    dw::TAG_formal_parameter, dw::TAG_label,           dw::TAG_lexical_block,
    dw::TAG_member,           dw::TAG_pointer_type,    dw::TAG_compile_unit,
    dw::TAG_structure_type,   dw::TAG_subroutine_type, dw::TAG_typedef,
    dw::TAG_union_type,       dw::TAG_subrange_type,   dw::TAG_base_type,
    dw::TAG_enumerator,       dw::TAG_subprogram,      dw::TAG_variable,
    dw::TAG_unspecified_type, dw::TAG_const_type,
};

static_assert(sizeof kAttributeForms / sizeof kAttributeForms[0] < 32 &&
                  sizeof kTags / sizeof kTags[0] < 32,
              "a number must fit 5 bits");

/// The number of (attribute, form); 0 for a pair not in the list.
constexpr uint64_t attribute_number(uint16_t attribute, uint8_t form) {
  for (size_t i = 0; i < sizeof kAttributeForms / sizeof kAttributeForms[0]; ++i) {
    if (kAttributeForms[i].attribute == attribute && kAttributeForms[i].form == form) return i + 1;
  }
  return 0;
}

/// The number of `tag`; 0 for a tag not in the list.
constexpr uint64_t tag_number(uint16_t tag) {
  for (size_t i = 0; i < sizeof kTags / sizeof kTags[0]; ++i) {
    if (kTags[i] == tag) return i + 1;
  }
  return 0;
}

/// A DIE's shape as one word: the tag's number in bits 0-4, the children flag in
/// bit 5, then one 5-bit attribute number after the other. A number is never 0, so
/// two shapes have the same key exactly when they are the same shape.
class ShapeKey {
 public:
  static constexpr unsigned kFirstAttribute = 6;
  static constexpr unsigned kMaxAttributes = 11;  // 6 + 11 * 5 bits: the largest has 7

  void begin(uint64_t tag, bool children) {
    key_ = tag | (children ? 1u : 0u) << 5;
    shift_ = kFirstAttribute;
  }
  void add(uint64_t attribute) {
    key_ |= attribute << (shift_ & 63);
    shift_ += 5;
  }
  /// The key; 0 when the DIE had more attributes than a key holds, or a tag that
  /// no number stands for.
  uint64_t key() const {
    const bool fits = shift_ <= kFirstAttribute + 5 * kMaxAttributes && (key_ & 31) != 0;
    return fits ? key_ : 0;
  }

 private:
  uint64_t key_ = 0;
  unsigned shift_ = kFirstAttribute;
};

/// The abbreviation table being built, with the code of each shape seen.
class Abbreviations {
 public:
  explicit Abbreviations(bool big_endian) : table_(big_endian) {}

  /// The code of the shape `key` stands for, declaring a new abbreviation for a
  /// shape not seen before. Throws std::logic_error for key 0 (a writer's mistake:
  /// a tag without a number, or too many attributes).
  uint64_t code(uint64_t key) {
    Slot& slot = recent_[(key * 0x9E3779B97F4A7C15) >> 56];
    if (slot.key == key && key != 0) return slot.code;
    return code_of_new(slot, key);
  }

  /// The table, closed by its terminating 0 once finish() ran.
  ByteWriter& table() { return table_; }
  void finish() { table_.u8(0); }

 private:
  struct Slot {
    uint64_t key = 0;  // 0: empty
    uint64_t code = 0;
  };

  uint64_t code_of_new(Slot& slot, uint64_t key);

  ByteWriter table_;
  std::vector<uint64_t> keys_;  // code n is element n - 1; a few dozen at most
  std::array<Slot, 256> recent_{};
};

}  // namespace QUOR::dwarf::detail
