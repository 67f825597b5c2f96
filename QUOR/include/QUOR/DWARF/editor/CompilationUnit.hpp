#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "QUOR/DWARF/editor/BaseType.hpp"
#include "QUOR/DWARF/editor/ModelObject.hpp"
#include "QUOR/DWARF/editor/StructType.hpp"

namespace QUOR::dwarf::detail {
struct UnitNode;
}

namespace QUOR::dwarf::editor {

class ArrayType;
class EnumType;
class Function;
class FunctionType;
class Type;
class TypeDef;
class Variable;

/// One DW_TAG_compile_unit (language C) and the factory of all it contains.
/// Everything made here is written in the order it was made.
class CompilationUnit : public ModelObject<detail::UnitNode> {
 public:
  using ModelObject::ModelObject;
  ~CompilationUnit() override;

  /// DW_AT_producer; "QUOR" until set.
  CompilationUnit& set_producer(const std::string& producer);
  /// DW_AT_name; "unit<N>" (N counting units from 0) until set.
  CompilationUnit& set_name(const std::string& name);

  std::unique_ptr<Function> create_function(const std::string& name);
  /// A global variable; give it its address with set_addr.
  std::unique_ptr<Variable> create_variable(const std::string& name);

  /// A type known only by its name (DW_TAG_unspecified_type).
  std::unique_ptr<Type> create_generic_type(const std::string& name);
  std::unique_ptr<EnumType> create_enum(const std::string& name);
  std::unique_ptr<TypeDef> create_typedef(const std::string& name, const Type& aliased);
  std::unique_ptr<StructType> create_structure(const std::string& name, StructType::TYPE kind);
  std::unique_ptr<BaseType> create_base_type(const std::string& name, uint64_t size,
                                             BaseType::ENCODING encoding);
  std::unique_ptr<FunctionType> create_function_type(const std::string& name);
  /// void: written as the absence of a type, so it has no entry of its own.
  std::unique_ptr<Type> create_void_type();
  std::unique_ptr<ArrayType> create_array(const std::string& name, const Type& element,
                                          uint64_t count);
};

}  // namespace QUOR::dwarf::editor
