#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "QUOR/DWARF/editor/Type.hpp"

namespace QUOR::dwarf::editor {

/// DW_TAG_enumeration_type; 4 bytes wide until set_size says otherwise.
class EnumType : public Type {
 public:
  /// One enumerator (DW_TAG_enumerator). It stays in the enumeration when this
  /// object is destroyed.
  class Value : public ModelObject<detail::TypeNode> {
   public:
    using ModelObject::ModelObject;
    ~Value() override;
  };

  using Type::Type;
  ~EnumType() override;

  EnumType& set_size(uint64_t size);
  /// Adds the enumerator `name` = `value` (DW_AT_const_value, signed).
  std::unique_ptr<Value> add_value(const std::string& name, int64_t value);
};

}  // namespace QUOR::dwarf::editor
