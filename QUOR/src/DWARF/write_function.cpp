#include <algorithm>
#include <unordered_map>
#include <vector>

#include "DWARF/constants.hpp"
#include "DWARF/entries.hpp"

namespace QUOR::dwarf::detail {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

namespace {

/// Whether any of `blocks` is written (a block the target cannot hold is not).
bool any_fits(const NodeList<BlockNode>& blocks, const AddressTables& addresses) {
  return std::any_of(blocks.begin(), blocks.end(),
                     [&](const BlockNode& block) { return addresses.fits(block.range); });
}

/// Whether something of `function` is located from its frame base: a stack
/// variable (of the function or of a block) or a parameter given an offset.
bool needs_frame_base(const FunctionNode& function) {
  if (!function.locals.empty()) return true;
  const FunctionExtras* extras = function.extras.get();
  return extras != nullptr && (!extras->parameter_locations.empty() || extras->has_block_locals);
}

/// The offset each located parameter of a function was given last.
class ParameterOffsets {
 public:
  explicit ParameterOffsets(const FunctionExtras* extras) {
    if (extras == nullptr) return;
    list_ = &extras->parameter_locations;
    if (list_->size() > kLinear) {  // many: one map for the function, not a search each
      for (const ParameterLocation& l : *list_) map_[l.parameter] = l.offset;
    }
  }
  const int64_t* find(const ParameterNode& parameter) const {
    if (list_ == nullptr) return nullptr;
    if (list_->size() > kLinear) {
      auto it = map_.find(&parameter);
      return it == map_.end() ? nullptr : &it->second;
    }
    for (auto it = list_->rbegin(); it != list_->rend(); ++it) {
      if (it->parameter == &parameter) return &it->offset;
    }
    return nullptr;
  }

 private:
  static constexpr size_t kLinear = 16;
  const std::vector<ParameterLocation>* list_ = nullptr;
  std::unordered_map<const ParameterNode*, int64_t> map_;
};

}  // namespace

void EntryWriter::write_function(const FunctionNode& function) {
  const FunctionExtras* extras = function.extras.get();
  const bool extra_children =
      extras != nullptr && (!extras->labels.empty() || any_fits(extras->blocks, addresses_));
  const bool children = !function.parameters.empty() || !function.locals.empty() || extra_children;
  auto die = info_.begin<TAG_subprogram>(children);
  die.name(function.name.view());
  if (function.external) die.flag<AT_external>();
  if (function.prototyped) die.flag<AT_prototyped>();
  die.type(function.return_type);
  switch (function.code) {
    case FunctionNode::Code::NONE: break;
    case FunctionNode::Code::ADDRESS:
      if (addresses_.fits(function.low)) {
        die.address<AT_low_pc>(function.low);
      } else {
        warn_left_out("function", function.name.view(), "the address", function.low);
      }
      break;
    case FunctionNode::Code::LOW_HIGH:
      if (addresses_.fits(Range{function.low, function.high})) {
        die.address<AT_low_pc>(function.low);
        die.address<AT_high_pc>(function.high);
      } else {
        warn_left_out("function", function.name.view(), "the range",
                      Range{function.low, function.high});
      }
      break;
    case FunctionNode::Code::RANGES:  // set_ranges() made the extras
      for (const Range& r : extras->ranges) {
        if (!addresses_.fits(r)) warn_left_out("function", function.name.view(), "the range", r);
      }
      die.sec_offset<AT_ranges>(addresses_.range_list(extras->ranges));
      break;
  }
  if (needs_frame_base(function)) {
    die.expression<AT_frame_base>([](Cursor& ops) { ops.u8(OP_call_frame_cfa); });
  }
  info_.end(die);
  if (!children) return;

  const ParameterOffsets offsets(extras);
  for (const ParameterNode& parameter : function.parameters) {
    auto child = info_.begin<TAG_formal_parameter>(false);
    child.name(parameter.name.view());
    child.type(parameter.type);
    if (const int64_t* offset = offsets.find(parameter)) {
      child.expression<AT_location>([&](Cursor& ops) {
        ops.u8(OP_fbreg);
        ops.sleb(*offset);
      });
    }
    info_.end(child);
  }
  for (const VariableNode& local : function.locals) write_variable(local);
  if (extra_children) write_blocks_and_labels(function, *extras);
  info_.end_children();
}

void EntryWriter::write_blocks_and_labels(const FunctionNode& function,
                                          const FunctionExtras& extras) {
  // Depth first, with a stack of the lists being written: blocks nested as deep as
  // a caller likes take no machine stack. A block the target cannot hold is left
  // out with all it holds, whose scope it is.
  struct Level {
    NodeList<BlockNode>::Iterator at, end;
  };
  std::vector<Level> levels{{extras.blocks.begin(), extras.blocks.end()}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.at == level.end) {
      levels.pop_back();
      if (!levels.empty()) info_.end_children();  // of the block that list was in
      continue;
    }
    const BlockNode& block = *level.at;
    ++level.at;
    if (!addresses_.fits(block.range)) {
      warn_left_out("function", function.name.view(), "the lexical block", block.range);
      continue;
    }
    const bool children = !block.locals.empty() || any_fits(block.blocks, addresses_);
    auto child = info_.begin<TAG_lexical_block>(children);
    child.address<AT_low_pc>(block.range.start);
    child.address<AT_high_pc>(block.range.end);
    info_.end(child);
    if (!children) continue;
    for (const VariableNode& local : block.locals) write_variable(local);
    levels.push_back({block.blocks.begin(), block.blocks.end()});  // `level` is stale now
  }
  for (const LabelNode& label : extras.labels) {
    auto child = info_.begin<TAG_label>(false);
    child.name(label.name.view());
    if (addresses_.fits(label.address)) {
      child.address<AT_low_pc>(label.address);
    } else {
      warn_left_out("function", function.name.view(), "the address of a label", label.address);
    }
    info_.end(child);
  }
}

}  // namespace QUOR::dwarf::detail
