#pragma once
// The DWARF 5 numbers the encoder writes (values from the DWARF 5 standard).
#include <cstdint>

namespace QUOR::dwarf::detail::dw {

enum Tag : uint16_t {
  TAG_array_type = 0x01,
  TAG_class_type = 0x02,
  TAG_enumeration_type = 0x04,
  TAG_formal_parameter = 0x05,
  TAG_label = 0x0a,
  TAG_lexical_block = 0x0b,
  TAG_member = 0x0d,
  TAG_pointer_type = 0x0f,
  TAG_compile_unit = 0x11,
  TAG_structure_type = 0x13,
  TAG_subroutine_type = 0x15,
  TAG_typedef = 0x16,
  TAG_union_type = 0x17,
  TAG_subrange_type = 0x21,
  TAG_base_type = 0x24,
  TAG_const_type = 0x26,
  TAG_enumerator = 0x28,
  TAG_subprogram = 0x2e,
  TAG_variable = 0x34,
  TAG_unspecified_type = 0x3b,
};

enum Attribute : uint16_t {
  AT_location = 0x02,
  AT_name = 0x03,
  AT_byte_size = 0x0b,
  AT_low_pc = 0x11,
  AT_high_pc = 0x12,
  AT_language = 0x13,
  AT_const_value = 0x1c,
  AT_producer = 0x25,
  AT_prototyped = 0x27,
  AT_count = 0x37,
  AT_data_member_location = 0x38,
  AT_encoding = 0x3e,
  AT_external = 0x3f,
  AT_frame_base = 0x40,
  AT_type = 0x49,
  AT_ranges = 0x55,
};

// The form decides how a value is laid out in the DIE: ref4 counts from the start of its unit and
// ref_addr from the start of .debug_info, while flag_present takes no bytes at all. The list
// follows the names, so data2 (0x05) comes after data1 (0x0b).
enum Form : uint8_t {
  FORM_addr = 0x01,
  FORM_string = 0x08,
  FORM_data1 = 0x0b,
  FORM_data2 = 0x05,
  FORM_sdata = 0x0d,
  FORM_strp = 0x0e,
  FORM_udata = 0x0f,
  FORM_ref_addr = 0x10,
  FORM_ref4 = 0x13,
  FORM_sec_offset = 0x17,
  FORM_exprloc = 0x18,
  FORM_flag_present = 0x19,
};

enum Encoding : uint8_t {
  ATE_address = 0x01,
  ATE_boolean = 0x02,
  ATE_float = 0x04,
  ATE_signed = 0x05,
  ATE_signed_char = 0x06,
  ATE_unsigned = 0x07,
  ATE_unsigned_char = 0x08,
};

// Operations are single bytes that open an expression; fbreg is followed by a signed LEB128 offset
// from the frame base.
constexpr uint8_t OP_addr = 0x03;
constexpr uint8_t OP_fbreg = 0x91;
constexpr uint8_t OP_call_frame_cfa = 0x9c;
constexpr uint8_t RLE_end_of_list = 0x00;
constexpr uint8_t RLE_start_end = 0x06;
constexpr uint8_t UT_compile = 0x01;
constexpr uint16_t LANG_C99 = 0x000c;
constexpr uint16_t VERSION = 5;

}  // namespace QUOR::dwarf::detail::dw
