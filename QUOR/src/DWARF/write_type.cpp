#include "DWARF/constants.hpp"
#include "DWARF/entries.hpp"

namespace QUOR::dwarf::detail {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

namespace {

/// Whether the DIE of `type` has children.
bool has_children(const TypeNode& type) {
  switch (type.kind) {
    case TypeKind::ENUM:
    case TypeKind::FUNCTION:
    case TypeKind::STRUCT: return !type.fields.empty();
    case TypeKind::ARRAY: return true;  // its subrange
    default: return false;
  }
}

}  // namespace

InfoWriter::Die EntryWriter::type_die(const TypeNode& type, bool children) {
  switch (type.kind) {
    case TypeKind::POINTER: {
      auto die = info_.begin<TAG_pointer_type>(false);
      die.data1<AT_byte_size>(addresses_.address_size());
      die.type(type.target);
      return die;
    }
    case TypeKind::BASE: {
      auto die = info_.begin<TAG_base_type>(false);
      die.name(type.name.view());
      die.udata<AT_byte_size>(type.size);
      if (type.encoding != 0) die.data1<AT_encoding>(static_cast<uint8_t>(type.encoding));
      return die;
    }
    case TypeKind::ENUM: {
      auto die = info_.begin<TAG_enumeration_type>(children);
      die.name(type.name.view());
      die.udata<AT_byte_size>(type.size);
      return die;
    }
    case TypeKind::FUNCTION: {
      auto die = info_.begin<TAG_subroutine_type>(children);
      die.name(type.name.view());
      die.flag<AT_prototyped>();
      die.type(type.target);
      return die;
    }
    case TypeKind::STRUCT: {
      auto die = info_.begin(static_cast<uint16_t>(type.tag), children);
      die.name(type.name.view());
      die.udata<AT_byte_size>(type.size);
      return die;
    }
    case TypeKind::TYPEDEF: {
      auto die = info_.begin<TAG_typedef>(false);
      die.name(type.name.view());
      die.type(type.target);
      return die;
    }
    case TypeKind::CONST: {
      auto die = info_.begin<TAG_const_type>(false);
      die.type(type.target);
      return die;
    }
    case TypeKind::ARRAY: {
      auto die = info_.begin<TAG_array_type>(true);
      die.name(type.name.view());
      die.type(type.target);
      return die;
    }
    case TypeKind::GENERIC:
    case TypeKind::VOID: break;  // VOID has no DIE: write_type() never asks
  }
  auto die = info_.begin<TAG_unspecified_type>(false);
  die.name(type.name.view());
  return die;
}

void EntryWriter::write_type(TypeNode& type) {
  if (type.kind == TypeKind::VOID) return;
  const bool children = has_children(type);
  // Set before the children are written, so a member that refers back to this type finds its
  // offset and needs no fixup.
  type.die_offset = info_.end(type_die(type, children));
  if (!children) return;

  if (type.kind == TypeKind::ARRAY) {
    auto die = info_.begin<TAG_subrange_type>(false);
    // Written even when it is 0. A count of 200 takes two LEB128 bytes, C8 01.
    die.udata<AT_count>(type.count);
    info_.end(die);
  }
  for (const Field& field : type.fields) {
    switch (type.kind) {
      case TypeKind::ENUM: {
        auto die = info_.begin<TAG_enumerator>(false);
        die.name(field.name.view());
        // Signed, so that negative enumerators survive: -1 is the single byte 7F.
        die.sdata<AT_const_value>(field.value);
        info_.end(die);
        break;
      }
      case TypeKind::FUNCTION: {
        auto die = info_.begin<TAG_formal_parameter>(false);
        // Only the type is written; a parameter's name and value in the field are ignored here.
        die.type(field.type);
        info_.end(die);
        break;
      }
      default: {
        auto die = info_.begin<TAG_member>(false);
        die.name(field.name.view());
        die.type(field.type);
        die.sdata<AT_data_member_location>(field.value);
        info_.end(die);
        break;
      }
    }
  }
  info_.end_children();
}

}  // namespace QUOR::dwarf::detail
