#include "QUOR/DWARF/editor/Function.hpp"

#include "DWARF/access.hpp"
#include "QUOR/DWARF/editor/Variable.hpp"

namespace QUOR::dwarf::editor {

using Code = detail::FunctionNode::Code;

Function::~Function() = default;
Function::Parameter::~Parameter() = default;
Function::LexicalBlock::~LexicalBlock() = default;
Function::Label::~Label() = default;

Function& Function::set_address(uint64_t address) {
  const detail::ModelLock lock(model_);
  node_->code = Code::ADDRESS;
  node_->low = address;
  return *this;
}

Function& Function::set_low_high(uint64_t low, uint64_t high) {
  const detail::ModelLock lock(model_);
  node_->code = Code::LOW_HIGH;
  node_->low = low;
  node_->high = high;
  return *this;
}

Function& Function::set_ranges(const std::vector<range_t>& ranges) {
  const detail::ModelLock lock(model_);
  detail::guarded("set_ranges", [&] {
    std::vector<detail::Range> copy;
    copy.reserve(ranges.size());
    for (const range_t& r : ranges) copy.push_back({r.start, r.end});
    node_->extra().ranges = std::move(copy);
    node_->code = Code::RANGES;
  });
  return *this;
}

Function& Function::set_external() {
  const detail::ModelLock lock(model_);
  node_->external = true;
  return *this;
}

Function& Function::set_return_type(const Type& type) {
  const detail::ModelLock lock(model_);
  if (detail::TypeNode* target = detail::type_in(model_, type)) node_->return_type = target;
  return *this;
}

std::unique_ptr<Function::Parameter> Function::add_parameter(const std::string& name,
                                                             const Type& type) {
  const detail::ModelLock lock(model_);
  detail::TypeNode* target = detail::type_in(model_, type);
  if (target == nullptr) return nullptr;
  return detail::guarded("add_parameter", [&]() -> std::unique_ptr<Parameter> {
    detail::ParameterNode& parameter = node_->unit->parameters.emplace_back();
    parameter.name = node_->unit->keep_name(name, {"parameter", "function", node_->name.view()});
    parameter.type = target;
    node_->parameters.append(parameter);
    return detail::make_handle<Parameter>(model_, node_);
  });
}

std::unique_ptr<Variable> Function::create_stack_variable(const std::string& name) {
  const detail::ModelLock lock(model_);
  return detail::guarded("create_stack_variable", [&]() -> std::unique_ptr<Variable> {
    detail::VariableNode& variable = node_->unit->locals.emplace_back();
    variable.name =
        node_->unit->keep_name(name, {"stack variable", "function", node_->name.view()});
    node_->locals.append(variable);
    return detail::make_handle<Variable>(model_, &variable);
  });
}

std::unique_ptr<Function::LexicalBlock> Function::add_lexical_block(uint64_t start, uint64_t end) {
  const detail::ModelLock lock(model_);
  return detail::guarded("add_lexical_block", [&]() -> std::unique_ptr<LexicalBlock> {
    node_->extra().blocks.push_back({start, end});
    return detail::make_handle<LexicalBlock>(model_, node_);
  });
}

std::unique_ptr<Function::Label> Function::add_label(uint64_t address, const std::string& name) {
  const detail::ModelLock lock(model_);
  return detail::guarded("add_label", [&]() -> std::unique_ptr<Label> {
    node_->extra().labels.push_back(
        {address, node_->unit->keep_name(name, {"label", "function", node_->name.view()})});
    return detail::make_handle<Label>(model_, node_);
  });
}

}  // namespace QUOR::dwarf::editor
