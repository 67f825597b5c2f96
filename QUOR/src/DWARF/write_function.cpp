#include <algorithm>

#include "DWARF/constants.hpp"
#include "DWARF/entries.hpp"

namespace QUOR::dwarf::detail {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

void EntryWriter::write_function(const FunctionNode& function) {
  const bool any_block = std::any_of(function.blocks.begin(), function.blocks.end(),
                                     [this](const Range& r) { return addresses_.fits(r); });
  const bool children = !function.parameters.empty() || !function.locals.empty() || any_block ||
                        !function.labels.empty();
  info_.begin<TAG_subprogram>(children);
  info_.name(function.name);
  if (function.external) info_.flag<AT_external>();
  info_.type(function.return_type);
  switch (function.code) {
    case FunctionNode::Code::NONE: break;
    case FunctionNode::Code::ADDRESS:
      if (addresses_.fits(function.low)) {
        info_.address<AT_low_pc>(function.low);
      } else {
        warn_left_out("function", function.name, "the address", function.low);
      }
      break;
    case FunctionNode::Code::LOW_HIGH:
      if (addresses_.fits(Range{function.low, function.high})) {
        info_.address<AT_low_pc>(function.low);
        info_.address<AT_high_pc>(function.high);
      } else {
        warn_left_out("function", function.name, "the range", Range{function.low, function.high});
      }
      break;
    case FunctionNode::Code::RANGES:
      for (const Range& r : function.ranges) {
        if (!addresses_.fits(r)) warn_left_out("function", function.name, "the range", r);
      }
      info_.sec_offset<AT_ranges>(addresses_.range_list(function.ranges));
      break;
  }
  if (!function.locals.empty()) {
    info_.expression<AT_frame_base>([](ByteWriter& ops) { ops.u8(OP_call_frame_cfa); });
  }
  info_.end();
  if (!children) return;

  for (const Field& parameter : function.parameters) {
    info_.begin<TAG_formal_parameter>(false);
    info_.name(parameter.name);
    info_.type(parameter.type);
    info_.end();
  }
  for (const auto& local : function.locals) write_variable(*local);
  for (const Range& block : function.blocks) {
    if (!addresses_.fits(block)) {
      warn_left_out("function", function.name, "the lexical block", block);
      continue;
    }
    info_.begin<TAG_lexical_block>(false);
    info_.address<AT_low_pc>(block.start);
    info_.address<AT_high_pc>(block.end);
    info_.end();
  }
  for (const LabelNode& label : function.labels) {
    info_.begin<TAG_label>(false);
    info_.name(label.name);
    if (addresses_.fits(label.address)) {
      info_.address<AT_low_pc>(label.address);
    } else {
      warn_left_out("function", function.name, "the address of a label", label.address);
    }
    info_.end();
  }
  info_.end_children();
}

}  // namespace QUOR::dwarf::detail
