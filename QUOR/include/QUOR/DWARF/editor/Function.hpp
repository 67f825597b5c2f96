#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QUOR/DWARF/editor/Handle.hpp"

namespace QUOR::dwarf::detail {
struct FunctionNode;
}

namespace QUOR::dwarf::editor {

class Type;
class Variable;

/// DW_TAG_subprogram. Its code is given one of three ways, the last call winning:
/// an entry address only (set_address), one [low, high) pair (set_low_high), or a
/// list of ranges (set_ranges), written as given, in order and unchecked.
class Function : public Handle<detail::FunctionNode> {
 public:
  struct range_t {
    uint64_t start = 0;
    uint64_t end = 0;
  };

  /// A formal parameter; it stays in the function when this is destroyed.
  class Parameter : public Handle<detail::FunctionNode> {
   public:
    using Handle::Handle;
    ~Parameter() override;
  };

  /// A lexical block [start, end) of the function.
  class LexicalBlock : public Handle<detail::FunctionNode> {
   public:
    using Handle::Handle;
    ~LexicalBlock() override;
  };

  /// A label at an address inside the function.
  class Label : public Handle<detail::FunctionNode> {
   public:
    using Handle::Handle;
    ~Label() override;
  };

  using Handle::Handle;
  ~Function() override;

  Function& set_address(uint64_t address);
  Function& set_low_high(uint64_t low, uint64_t high);
  Function& set_ranges(const std::vector<range_t>& ranges);
  Function& set_external();
  Function& set_return_type(const Type& type);

  std::unique_ptr<Parameter> add_parameter(const std::string& name, const Type& type);
  /// A variable located relative to the function's frame base (the canonical frame
  /// address, DW_OP_call_frame_cfa); give it its offset with set_stack_offset.
  std::unique_ptr<Variable> create_stack_variable(const std::string& name);
  std::unique_ptr<LexicalBlock> add_lexical_block(uint64_t start, uint64_t end);
  std::unique_ptr<Label> add_label(uint64_t address, const std::string& name);
};

}  // namespace QUOR::dwarf::editor
