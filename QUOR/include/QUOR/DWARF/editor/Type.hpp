#pragma once
#include <memory>

#include "QUOR/DWARF/editor/ModelObject.hpp"

namespace QUOR::dwarf::detail {
struct TypeNode;
}

namespace QUOR::dwarf::editor {

class PointerType;

/// A type of a compilation unit. Made by the unit's factories; every kind below
/// derives from it, and the bridge deletes all of them through this class.
/// A plain Type is a generic type (known only by its name) or void.
class Type : public ModelObject<detail::TypeNode> {
 public:
  using ModelObject::ModelObject;
  ~Type() override;

  /// A new pointer type whose pointee is this type (void included), in the unit of
  /// this type; each call makes a new one.
  std::unique_ptr<PointerType> pointer_to() const;
  /// A new `const` qualifier of this type (DW_TAG_const_type), in the unit of this
  /// type; each call makes a new one.
  std::unique_ptr<Type> const_of() const;
};

}  // namespace QUOR::dwarf::editor
