#pragma once
#include <memory>

#include "QUOR/DWARF/editor/Type.hpp"

namespace QUOR::dwarf::editor {

/// DW_TAG_subroutine_type: a return type (void until set) and parameter types.
class FunctionType : public Type {
 public:
  /// One parameter type (DW_TAG_formal_parameter); it stays when this is destroyed.
  class Parameter : public ModelObject<detail::TypeNode> {
   public:
    using ModelObject::ModelObject;
    ~Parameter() override;
  };

  using Type::Type;
  ~FunctionType() override;

  FunctionType& set_return_type(const Type& type);
  std::unique_ptr<Parameter> add_parameter(const Type& type);
};

}  // namespace QUOR::dwarf::editor
