#include "QUOR/DWARF/editor/CompilationUnit.hpp"

#include "DWARF/access.hpp"
#include "DWARF/constants.hpp"
#include "QUOR/DWARF/editor/ArrayType.hpp"
#include "QUOR/DWARF/editor/EnumType.hpp"
#include "QUOR/DWARF/editor/Function.hpp"
#include "QUOR/DWARF/editor/FunctionType.hpp"
#include "QUOR/DWARF/editor/TypeDef.hpp"
#include "QUOR/DWARF/editor/Variable.hpp"

namespace QUOR::dwarf::editor {

using detail::Entry;
using detail::TypeKind;
using detail::TypeNode;

namespace {

// NONE and an ordinal outside the enum both give 0, so a caller cannot tell them apart from the
// stored encoding.
uint32_t ate_of(BaseType::ENCODING encoding) {
  switch (encoding) {
    case BaseType::ENCODING::NONE: return 0;
    case BaseType::ENCODING::ADDRESS: return detail::dw::ATE_address;
    case BaseType::ENCODING::SIGNED: return detail::dw::ATE_signed;
    case BaseType::ENCODING::SIGNED_CHAR: return detail::dw::ATE_signed_char;
    case BaseType::ENCODING::UNSIGNED: return detail::dw::ATE_unsigned;
    case BaseType::ENCODING::UNSIGNED_CHAR: return detail::dw::ATE_unsigned_char;
    case BaseType::ENCODING::FLOAT: return detail::dw::ATE_float;
    case BaseType::ENCODING::BOOLEAN: return detail::dw::ATE_boolean;
  }
  return 0;  // an ordinal the Java side made up
}

// An unknown kind becomes a plain structure rather than 0, because 0 is not a tag that kTags has a
// number for.
uint32_t tag_of(StructType::TYPE kind) {
  switch (kind) {
    case StructType::TYPE::CLASS: return detail::dw::TAG_class_type;
    case StructType::TYPE::STRUCT: return detail::dw::TAG_structure_type;
    case StructType::TYPE::UNION: return detail::dw::TAG_union_type;
  }
  return detail::dw::TAG_structure_type;
}

}  // namespace

CompilationUnit::~CompilationUnit() = default;

CompilationUnit& CompilationUnit::set_producer(const std::string& producer) {
  const detail::ModelLock lock(model_);
  detail::guarded("set_producer", [&] {
    node_->producer = detail::visible_part(producer, {"producer", "compilation unit", node_->name});
  });
  return *this;
}

CompilationUnit& CompilationUnit::set_name(const std::string& name) {
  const detail::ModelLock lock(model_);
  detail::guarded("set_name",
                  [&] { node_->name = detail::visible_part(name, {"compilation unit"}); });
  return *this;
}

std::unique_ptr<Function> CompilationUnit::create_function(const std::string& name) {
  const detail::ModelLock lock(model_);
  return detail::guarded("create_function", [&]() -> std::unique_ptr<Function> {
    detail::FunctionNode& function = node_->functions.emplace_back();
    function.name = node_->keep_name(name, {"function"});
    function.unit = node_;
    node_->entries.push_back({Entry::Kind::FUNCTION, &function});
    return detail::make_object<Function>(model_, &function);
  });
}

std::unique_ptr<Variable> CompilationUnit::create_variable(const std::string& name) {
  const detail::ModelLock lock(model_);
  return detail::guarded("create_variable", [&]() -> std::unique_ptr<Variable> {
    detail::VariableNode& variable = node_->globals.emplace_back();
    variable.name = node_->keep_name(name, {"variable"});
    node_->entries.push_back({Entry::Kind::VARIABLE, &variable});
    return detail::make_object<Variable>(model_, &variable);
  });
}

namespace {

/// A new type node of `kind` in `unit`, written in creation order.
TypeNode& add_type(detail::UnitNode& unit, TypeKind kind, const std::string& name) {
  TypeNode& type = unit.types.emplace_back();
  type.kind = kind;
  type.unit = &unit;
  type.name = unit.keep_name(name, {detail::kind_name(kind)});
  unit.entries.push_back({Entry::Kind::TYPE, &type});
  return type;
}

template <class Kind>
std::unique_ptr<Kind> make_type(const detail::ModelPtr& model, detail::UnitNode& unit,
                                TypeKind kind, const std::string& name,
                                TypeNode* target = nullptr) {
  return detail::guarded("creating a type", [&]() -> std::unique_ptr<Kind> {
    TypeNode& type = add_type(unit, kind, name);
    type.target = target;
    return detail::make_object<Kind>(model, &type);
  });
}

}  // namespace

std::unique_ptr<Type> CompilationUnit::create_generic_type(const std::string& name) {
  const detail::ModelLock lock(model_);
  return make_type<Type>(model_, *node_, TypeKind::GENERIC, name);
}

std::unique_ptr<EnumType> CompilationUnit::create_enum(const std::string& name) {
  const detail::ModelLock lock(model_);
  auto type = make_type<EnumType>(model_, *node_, TypeKind::ENUM, name);
  // The width of a C enum until told otherwise (set here: set_size would take the
  // lock again).
  if (type) detail::Access::node(*type)->size = 4;
  return type;
}

std::unique_ptr<TypeDef> CompilationUnit::create_typedef(const std::string& name,
                                                         const Type& aliased) {
  const detail::ModelLock lock(model_);
  TypeNode* target = detail::type_in(model_, aliased);
  if (target == nullptr) return nullptr;
  return make_type<TypeDef>(model_, *node_, TypeKind::TYPEDEF, name, target);
}

std::unique_ptr<StructType> CompilationUnit::create_structure(const std::string& name,
                                                              StructType::TYPE kind) {
  const detail::ModelLock lock(model_);
  auto type = make_type<StructType>(model_, *node_, TypeKind::STRUCT, name);
  if (type) detail::Access::node(*type)->tag = tag_of(kind);
  return type;
}

std::unique_ptr<BaseType> CompilationUnit::create_base_type(const std::string& name, uint64_t size,
                                                            BaseType::ENCODING encoding) {
  const detail::ModelLock lock(model_);
  auto type = make_type<BaseType>(model_, *node_, TypeKind::BASE, name);
  if (type) {
    detail::Access::node(*type)->size = size;
    detail::Access::node(*type)->encoding = ate_of(encoding);
  }
  return type;
}

std::unique_ptr<FunctionType> CompilationUnit::create_function_type(const std::string& name) {
  const detail::ModelLock lock(model_);
  return make_type<FunctionType>(model_, *node_, TypeKind::FUNCTION, name);
}

std::unique_ptr<Type> CompilationUnit::create_void_type() {
  const detail::ModelLock lock(model_);
  return make_type<Type>(model_, *node_, TypeKind::VOID, "void");
}

std::unique_ptr<ArrayType> CompilationUnit::create_array(const std::string& name,
                                                         const Type& element, uint64_t count) {
  const detail::ModelLock lock(model_);
  TypeNode* target = detail::type_in(model_, element);
  if (target == nullptr) return nullptr;
  auto type = make_type<ArrayType>(model_, *node_, TypeKind::ARRAY, name, target);
  if (type) detail::Access::node(*type)->count = count;
  return type;
}

}  // namespace QUOR::dwarf::editor
