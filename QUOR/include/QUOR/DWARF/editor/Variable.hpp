#pragma once
#include <cstdint>

#include "QUOR/DWARF/editor/ModelObject.hpp"

namespace QUOR::dwarf::detail {
struct VariableNode;
}

namespace QUOR::dwarf::editor {

class Type;

/// DW_TAG_variable: a global of a unit or a stack variable of a function. The
/// last location given wins.
class Variable : public ModelObject<detail::VariableNode> {
 public:
  using ModelObject::ModelObject;
  ~Variable() override;

  /// Located at `address` (DW_OP_addr).
  Variable& set_addr(uint64_t address);
  /// Located at `offset` from the function's frame base (DW_OP_fbreg); the offset
  /// is signed, as two's complement: -8 is 0xFFFFFFFFFFFFFFF8.
  Variable& set_stack_offset(uint64_t offset);
  Variable& set_external();
  Variable& set_type(const Type& type);
};

}  // namespace QUOR::dwarf::editor
