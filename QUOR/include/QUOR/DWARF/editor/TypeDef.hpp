#pragma once
#include "QUOR/DWARF/editor/Type.hpp"

namespace QUOR::dwarf::editor {

/// DW_TAG_typedef: a new name for another type.
class TypeDef : public Type {
 public:
  using Type::Type;
  ~TypeDef() override;
};

}  // namespace QUOR::dwarf::editor
