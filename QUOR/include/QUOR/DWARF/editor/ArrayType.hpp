#pragma once
#include "QUOR/DWARF/editor/Type.hpp"

namespace QUOR::dwarf::editor {

/// DW_TAG_array_type of an element type, with one DW_TAG_subrange_type carrying
/// the element count (DW_AT_count, any 64-bit value).
class ArrayType : public Type {
 public:
  using Type::Type;
  ~ArrayType() override;
};

}  // namespace QUOR::dwarf::editor
