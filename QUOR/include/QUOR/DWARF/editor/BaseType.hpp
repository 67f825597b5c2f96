#pragma once
#include <cstdint>

#include "QUOR/DWARF/editor/Type.hpp"

namespace QUOR::dwarf::editor {

/// DW_TAG_base_type with its byte size and encoding.
class BaseType : public Type {
 public:
  /// How the bits of a base type are read (its DW_AT_encoding). The Java enum
  /// quor.dwarf.editor.BaseType.Encoding declares its constants in this order:
  ///   0 NONE          (no DW_AT_encoding)
  ///   1 ADDRESS       DW_ATE_address
  ///   2 SIGNED        DW_ATE_signed
  ///   3 SIGNED_CHAR   DW_ATE_signed_char
  ///   4 UNSIGNED      DW_ATE_unsigned
  ///   5 UNSIGNED_CHAR DW_ATE_unsigned_char
  ///   6 FLOAT         DW_ATE_float
  ///   7 BOOLEAN       DW_ATE_boolean
  /// A value past the last one is written as NONE.
  enum class ENCODING : uint32_t {
    NONE = 0,
    ADDRESS,
    SIGNED,
    SIGNED_CHAR,
    UNSIGNED,
    UNSIGNED_CHAR,
    FLOAT,
    BOOLEAN,
  };

  using Type::Type;
  ~BaseType() override;
};

}  // namespace QUOR::dwarf::editor
