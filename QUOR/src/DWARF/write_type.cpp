#include "DWARF/constants.hpp"
#include "DWARF/entries.hpp"

namespace QUOR::dwarf::detail {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

void EntryWriter::write_type(TypeNode& type) {
  bool children = false;
  switch (type.kind) {
    case TypeKind::VOID: return;
    case TypeKind::GENERIC:
      info_.begin<TAG_unspecified_type>(false);
      info_.name(type.name);
      break;
    case TypeKind::POINTER:
      info_.begin<TAG_pointer_type>(false);
      info_.data1<AT_byte_size>(addresses_.address_size());
      info_.type(type.target);
      break;
    case TypeKind::BASE:
      info_.begin<TAG_base_type>(false);
      info_.name(type.name);
      info_.udata<AT_byte_size>(type.size);
      if (type.encoding != 0) info_.data1<AT_encoding>(static_cast<uint8_t>(type.encoding));
      break;
    case TypeKind::ENUM:
      children = !type.fields.empty();
      info_.begin<TAG_enumeration_type>(children);
      info_.name(type.name);
      info_.udata<AT_byte_size>(type.size);
      break;
    case TypeKind::FUNCTION:
      children = !type.fields.empty();
      info_.begin<TAG_subroutine_type>(children);
      info_.name(type.name);
      info_.flag<AT_prototyped>();
      info_.type(type.target);
      break;
    case TypeKind::STRUCT:
      children = !type.fields.empty();
      info_.begin(static_cast<uint16_t>(type.tag), children);
      info_.name(type.name);
      info_.udata<AT_byte_size>(type.size);
      break;
    case TypeKind::TYPEDEF:
      info_.begin<TAG_typedef>(false);
      info_.name(type.name);
      info_.type(type.target);
      break;
    case TypeKind::ARRAY:
      children = true;
      info_.begin<TAG_array_type>(true);
      info_.name(type.name);
      info_.type(type.target);
      break;
  }
  type.die_offset = info_.end();
  if (!children) return;

  if (type.kind == TypeKind::ARRAY) {
    info_.begin<TAG_subrange_type>(false);
    info_.udata<AT_count>(type.count);
    info_.end();
  }
  for (const Field& field : type.fields) {
    switch (type.kind) {
      case TypeKind::ENUM:
        info_.begin<TAG_enumerator>(false);
        info_.name(field.name);
        info_.sdata<AT_const_value>(field.value);
        break;
      case TypeKind::FUNCTION:
        info_.begin<TAG_formal_parameter>(false);
        info_.type(field.type);
        break;
      default:
        info_.begin<TAG_member>(false);
        info_.name(field.name);
        info_.type(field.type);
        info_.sdata<AT_data_member_location>(field.value);
        break;
    }
    info_.end();
  }
  info_.end_children();
}

}  // namespace QUOR::dwarf::detail
