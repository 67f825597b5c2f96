#pragma once
#include "QUOR/DWARF/editor/Type.hpp"

namespace QUOR::dwarf::editor {

/// DW_TAG_pointer_type, as wide as an address of the binary.
class PointerType : public Type {
 public:
  using Type::Type;
  ~PointerType() override;
};

}  // namespace QUOR::dwarf::editor
