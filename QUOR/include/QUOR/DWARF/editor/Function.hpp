#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QUOR/DWARF/editor/ModelObject.hpp"

namespace QUOR::dwarf::detail {
struct FunctionNode;
struct ParameterNode;
struct BlockNode;
}  // namespace QUOR::dwarf::detail

namespace QUOR::dwarf::editor {

class Type;
class Variable;

/// DW_TAG_subprogram. Its code is given one of three ways, the last call winning:
/// an entry address only (set_address), one [low, high) pair (set_low_high), or a
/// list of ranges (set_ranges), written as given, in order and unchecked.
class Function : public ModelObject<detail::FunctionNode> {
 public:
  struct range_t {
    uint64_t start = 0;
    uint64_t end = 0;
  };

  /// A formal parameter; it stays in the function when this is destroyed.
  class Parameter : public ModelObject<detail::FunctionNode> {
   public:
    using ModelObject::ModelObject;
    Parameter(std::shared_ptr<detail::Model> model, detail::FunctionNode* function,
              detail::ParameterNode* parameter);
    ~Parameter() override;

    /// Located at `offset` from the function's frame base (DW_OP_fbreg), as a
    /// stack variable is (Variable::set_stack_offset); the last offset given wins.
    /// The function then gets its frame base.
    Parameter& set_stack_offset(uint64_t offset);

   private:
    detail::ParameterNode* parameter_ = nullptr;
  };

  /// A lexical block [start, end) of the function, or of the block it is nested in.
  /// Its stack variables and nested blocks are in scope only inside it.
  class LexicalBlock : public ModelObject<detail::FunctionNode> {
   public:
    using ModelObject::ModelObject;
    LexicalBlock(std::shared_ptr<detail::Model> model, detail::FunctionNode* function,
                 detail::BlockNode* block);
    ~LexicalBlock() override;

    /// A variable of this block at an offset from the function's frame base; give
    /// it its offset with Variable::set_stack_offset.
    std::unique_ptr<Variable> create_stack_variable(const std::string& name);
    /// A block [start, end) nested in this one.
    std::unique_ptr<LexicalBlock> add_lexical_block(uint64_t start, uint64_t end);

   private:
    detail::BlockNode* block_ = nullptr;
  };

  /// A label at an address inside the function.
  class Label : public ModelObject<detail::FunctionNode> {
   public:
    using ModelObject::ModelObject;
    ~Label() override;
  };

  using ModelObject::ModelObject;
  ~Function() override;

  Function& set_address(uint64_t address);
  Function& set_low_high(uint64_t low, uint64_t high);
  Function& set_ranges(const std::vector<range_t>& ranges);
  Function& set_external();
  Function& set_return_type(const Type& type);
  /// Its parameters are all known (DW_AT_prototyped): none added means `(void)`.
  Function& set_prototyped();

  std::unique_ptr<Parameter> add_parameter(const std::string& name, const Type& type);
  /// A variable located relative to the function's frame base (the canonical frame
  /// address, DW_OP_call_frame_cfa); give it its offset with set_stack_offset.
  std::unique_ptr<Variable> create_stack_variable(const std::string& name);
  std::unique_ptr<LexicalBlock> add_lexical_block(uint64_t start, uint64_t end);
  std::unique_ptr<Label> add_label(uint64_t address, const std::string& name);
};

}  // namespace QUOR::dwarf::editor
