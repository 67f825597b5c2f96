// The type kinds: each is an editor object onto a TypeNode of its unit.
#include "DWARF/access.hpp"
#include "QUOR/DWARF/editor/ArrayType.hpp"
#include "QUOR/DWARF/editor/BaseType.hpp"
#include "QUOR/DWARF/editor/EnumType.hpp"
#include "QUOR/DWARF/editor/FunctionType.hpp"
#include "QUOR/DWARF/editor/PointerType.hpp"
#include "QUOR/DWARF/editor/StructType.hpp"
#include "QUOR/DWARF/editor/TypeDef.hpp"
#include "QUOR/DWARF/editor/Variable.hpp"

namespace QUOR::dwarf::editor {

using detail::Field;
using detail::TypeKind;
using detail::TypeNode;

Type::~Type() = default;
PointerType::~PointerType() = default;
BaseType::~BaseType() = default;
EnumType::~EnumType() = default;
EnumType::Value::~Value() = default;
FunctionType::~FunctionType() = default;
FunctionType::Parameter::~Parameter() = default;
StructType::~StructType() = default;
StructType::Member::~Member() = default;
TypeDef::~TypeDef() = default;
ArrayType::~ArrayType() = default;

std::unique_ptr<PointerType> Type::pointer_to() const {
  const detail::ModelLock lock(model_);
  return detail::guarded("pointer_to", [&]() -> std::unique_ptr<PointerType> {
    TypeNode& pointer = node_->unit->types.emplace_back();
    pointer.kind = TypeKind::POINTER;
    pointer.unit = node_->unit;
    pointer.target = node_;
    node_->unit->entries.push_back({detail::Entry::Kind::TYPE, &pointer});
    return detail::make_object<PointerType>(model_, &pointer);
  });
}

std::unique_ptr<Type> Type::const_of() const {
  const detail::ModelLock lock(model_);
  return detail::guarded("const_of", [&]() -> std::unique_ptr<Type> {
    TypeNode& qualified = node_->unit->types.emplace_back();
    qualified.kind = TypeKind::CONST;
    qualified.unit = node_->unit;
    qualified.target = node_;
    node_->unit->entries.push_back({detail::Entry::Kind::TYPE, &qualified});
    return detail::make_object<Type>(model_, &qualified);
  });
}

EnumType& EnumType::set_size(uint64_t size) {
  const detail::ModelLock lock(model_);
  node_->size = size;
  return *this;
}

std::unique_ptr<EnumType::Value> EnumType::add_value(const std::string& name, int64_t value) {
  const detail::ModelLock lock(model_);
  return detail::guarded("add_value", [&]() -> std::unique_ptr<Value> {
    node_->fields.push_back(Field{
        node_->unit->keep_name(name, {"enumerator", "enum", node_->name.view()}), nullptr, value});
    return detail::make_object<Value>(model_, node_);
  });
}

FunctionType& FunctionType::set_return_type(const Type& type) {
  const detail::ModelLock lock(model_);
  if (TypeNode* target = detail::type_in(model_, type)) node_->target = target;
  return *this;
}

std::unique_ptr<FunctionType::Parameter> FunctionType::add_parameter(const Type& type) {
  const detail::ModelLock lock(model_);
  TypeNode* target = detail::type_in(model_, type);
  if (target == nullptr) return nullptr;
  return detail::guarded("add_parameter", [&]() -> std::unique_ptr<Parameter> {
    node_->fields.push_back(Field{{}, target, 0});
    return detail::make_object<Parameter>(model_, node_);
  });
}

StructType& StructType::set_size(uint64_t size) {
  const detail::ModelLock lock(model_);
  node_->size = size;
  return *this;
}

std::unique_ptr<StructType::Member> StructType::add_member(const std::string& name,
                                                           const Type& type, int64_t offset) {
  const detail::ModelLock lock(model_);
  TypeNode* target = detail::type_in(model_, type);
  if (target == nullptr) return nullptr;
  return detail::guarded("add_member", [&]() -> std::unique_ptr<Member> {
    const detail::NameOf of{"member", detail::kind_name(node_->kind), node_->name.view()};
    node_->fields.push_back(Field{node_->unit->keep_name(name, of), target, offset});
    return detail::make_object<Member>(model_, node_);
  });
}

}  // namespace QUOR::dwarf::editor
