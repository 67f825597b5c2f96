#include "QUOR/DWARF/editor/Variable.hpp"

#include "DWARF/access.hpp"

namespace QUOR::dwarf::editor {

using Location = detail::VariableNode::Location;

Variable::~Variable() = default;

Variable& Variable::set_addr(uint64_t address) {
  const detail::ModelLock lock(model_);
  node_->location = Location::ADDRESS;
  node_->value = address;
  return *this;
}

Variable& Variable::set_stack_offset(uint64_t offset) {
  const detail::ModelLock lock(model_);
  node_->location = Location::STACK;
  node_->value = offset;
  return *this;
}

Variable& Variable::set_external() {
  const detail::ModelLock lock(model_);
  node_->external = true;
  return *this;
}

Variable& Variable::set_type(const Type& type) {
  const detail::ModelLock lock(model_);
  if (detail::TypeNode* target = detail::type_in(model_, type)) node_->type = target;
  return *this;
}

}  // namespace QUOR::dwarf::editor
