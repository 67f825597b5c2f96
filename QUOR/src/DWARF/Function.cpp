#include "QUOR/DWARF/editor/Function.hpp"

#include "DWARF/access.hpp"
#include "QUOR/DWARF/editor/Variable.hpp"

namespace QUOR::dwarf::editor {

using Code = detail::FunctionNode::Code;

Function::~Function() = default;
Function::Parameter::Parameter(std::shared_ptr<detail::Model> model, detail::FunctionNode* function,
                               detail::ParameterNode* parameter)
    : ModelObject(std::move(model), function), parameter_(parameter) {}
Function::Parameter::~Parameter() = default;
Function::LexicalBlock::LexicalBlock(std::shared_ptr<detail::Model> model,
                                     detail::FunctionNode* function, detail::BlockNode* block)
    : ModelObject(std::move(model), function), block_(block) {}
Function::LexicalBlock::~LexicalBlock() = default;
Function::Label::~Label() = default;

namespace {

/// A new stack variable of `function`, in the list `locals` (the function's or a
/// block's).
std::unique_ptr<Variable> add_stack_variable(const detail::ModelPtr& model,
                                             detail::FunctionNode& function,
                                             detail::NodeList<detail::VariableNode>& locals,
                                             const std::string& name) {
  detail::VariableNode& variable = function.unit->locals.emplace_back();
  variable.name =
      function.unit->keep_name(name, {"stack variable", "function", function.name.view()});
  locals.append(variable);
  return detail::make_object<Variable>(model, &variable);
}

/// A new block [start, end) of `function`, in the list `blocks` (the function's or
/// a block's).
std::unique_ptr<Function::LexicalBlock> add_block(const detail::ModelPtr& model,
                                                  detail::FunctionNode& function,
                                                  detail::NodeList<detail::BlockNode>& blocks,
                                                  uint64_t start, uint64_t end) {
  detail::BlockNode& block = function.extra().block_nodes.emplace_back();
  block.range = {start, end};
  blocks.append(block);
  return std::make_unique<Function::LexicalBlock>(model, &function, &block);
}

}  // namespace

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

Function& Function::set_prototyped() {
  const detail::ModelLock lock(model_);
  node_->prototyped = true;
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
    return std::make_unique<Parameter>(model_, node_, &parameter);
  });
}

Function::Parameter& Function::Parameter::set_stack_offset(uint64_t offset) {
  const detail::ModelLock lock(model_);
  if (parameter_ == nullptr) return *this;
  detail::guarded("set_stack_offset", [&] {
    auto& locations = node_->extra().parameter_locations;
    const auto value = static_cast<int64_t>(offset);
    if (!locations.empty() && locations.back().parameter == parameter_) {
      locations.back().offset = value;  // given again at once: no second entry
    } else {
      locations.push_back({parameter_, value});
    }
  });
  return *this;
}

std::unique_ptr<Variable> Function::create_stack_variable(const std::string& name) {
  const detail::ModelLock lock(model_);
  return detail::guarded("create_stack_variable", [&]() -> std::unique_ptr<Variable> {
    return add_stack_variable(model_, *node_, node_->locals, name);
  });
}

std::unique_ptr<Function::LexicalBlock> Function::add_lexical_block(uint64_t start, uint64_t end) {
  const detail::ModelLock lock(model_);
  return detail::guarded("add_lexical_block", [&]() -> std::unique_ptr<LexicalBlock> {
    return add_block(model_, *node_, node_->extra().blocks, start, end);
  });
}

std::unique_ptr<Variable> Function::LexicalBlock::create_stack_variable(const std::string& name) {
  const detail::ModelLock lock(model_);
  if (block_ == nullptr) return nullptr;
  return detail::guarded("create_stack_variable", [&]() -> std::unique_ptr<Variable> {
    auto variable = add_stack_variable(model_, *node_, block_->locals, name);
    node_->extras->has_block_locals = true;  // a block exists, so do the extras
    return variable;
  });
}

std::unique_ptr<Function::LexicalBlock> Function::LexicalBlock::add_lexical_block(uint64_t start,
                                                                                  uint64_t end) {
  const detail::ModelLock lock(model_);
  if (block_ == nullptr) return nullptr;
  return detail::guarded("add_lexical_block", [&]() -> std::unique_ptr<LexicalBlock> {
    return add_block(model_, *node_, block_->blocks, start, end);
  });
}

std::unique_ptr<Function::Label> Function::add_label(uint64_t address, const std::string& name) {
  const detail::ModelLock lock(model_);
  return detail::guarded("add_label", [&]() -> std::unique_ptr<Label> {
    node_->extra().labels.push_back(
        {address, node_->unit->keep_name(name, {"label", "function", node_->name.view()})});
    return detail::make_object<Label>(model_, node_);
  });
}

}  // namespace QUOR::dwarf::editor
