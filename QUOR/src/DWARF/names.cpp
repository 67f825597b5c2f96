// The warning of a name cut at its NUL, and the words it names things with: out of
// line, as only a name that holds a NUL needs them.
#include "DWARF/model.hpp"
#include "common/log.hpp"

namespace QUOR::dwarf::detail {

const char* kind_name(TypeKind kind) {
  switch (kind) {
    case TypeKind::GENERIC: return "type";
    case TypeKind::VOID: return "void type";
    case TypeKind::POINTER: return "pointer type";
    case TypeKind::BASE: return "base type";
    case TypeKind::ENUM: return "enum";
    case TypeKind::FUNCTION: return "function type";
    case TypeKind::STRUCT: return "structure";
    case TypeKind::TYPEDEF: return "typedef";
    case TypeKind::ARRAY: return "array type";
    case TypeKind::CONST: return "const type";
  }
  return "type";
}

void warn_name_cut(std::string_view text, size_t nul, const NameOf& of) {
  const std::string_view kept = text.substr(0, nul);
  std::string part_of;
  if (of.owner_kind != nullptr) part_of = fmt::format(" of {} \"{}\"", of.owner_kind, of.owner);
  QUOR::detail::log_warn(
      "DWARF editor: the name of {} \"{}\"{} holds U+0000 after {} bytes: it is cut there, "
      "as a DWARF string ends at its NUL ({} bytes dropped)",
      of.kind, kept, part_of, nul, text.size() - nul);
}

}  // namespace QUOR::dwarf::detail
