#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "QUOR/DWARF/editor/Type.hpp"

namespace QUOR::dwarf::editor {

/// A class, structure or union with its byte size (0 until set) and members.
class StructType : public Type {
 public:
  /// Which aggregate it is. The Java enum quor.dwarf.editor.StructType.Type
  /// declares its constants in this order:
  ///   0 CLASS   DW_TAG_class_type
  ///   1 STRUCT  DW_TAG_structure_type
  ///   2 UNION   DW_TAG_union_type
  /// A value past the last one is written as STRUCT.
  enum class TYPE : uint32_t {
    CLASS = 0,
    STRUCT,
    UNION,
  };

  /// One member (DW_TAG_member); it stays in the structure when this is destroyed.
  class Member : public ModelObject<detail::TypeNode> {
   public:
    using ModelObject::ModelObject;
    ~Member() override;
  };

  using Type::Type;
  ~StructType() override;

  StructType& set_size(uint64_t size);
  /// Adds a member at byte `offset` from the start (DW_AT_data_member_location).
  std::unique_ptr<Member> add_member(const std::string& name, const Type& type, int64_t offset);
};

}  // namespace QUOR::dwarf::editor
