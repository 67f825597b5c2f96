/*
 * Writes a function as a DW_TAG_subprogram DIE followed by its parameters, locals, lexical blocks
 * and labels. Whether it has children is settled before the parent begins, because the
 * abbreviation records it. The parent is ended before the first child begins, since only one DIE
 * may be open at a time. Code addresses that do not fit are reported, and the function is still
 * written.
 */
#include <algorithm>

#include "DWARF/constants.hpp"
#include "DWARF/entries.hpp"

namespace QUOR::dwarf::detail {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

void EntryWriter::write_function(const FunctionNode& function) {
  const FunctionExtras* extras = function.extras.get();
  // Must match what write_blocks_and_labels() emits: a label always gets a DIE, a block only when
  // its range fits. With two blocks that do not fit and no label, this is false.
  const bool extra_children =
      extras != nullptr && (!extras->labels.empty() ||
                            std::any_of(extras->blocks.begin(), extras->blocks.end(),
                                        [this](const Range& r) { return addresses_.fits(r); }));
  const bool children = !function.parameters.empty() || !function.locals.empty() || extra_children;
  auto die = info_.begin<TAG_subprogram>(children);
  die.name(function.name.view());
  if (function.external) die.flag<AT_external>();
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
        // Written in address form, so this is the end address itself, not a length from low_pc.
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
  // Locals on the stack are located by DW_OP_fbreg, which is relative to this frame base. The
  // expression is a single operation, so its length byte becomes 1.
  if (!function.locals.empty()) {
    die.expression<AT_frame_base>([](Cursor& ops) { ops.u8(OP_call_frame_cfa); });
  }
  info_.end(die);
  // Without the children flag there must be no terminator: a reader would take the zero byte as
  // the end of the enclosing list.
  if (!children) return;

  for (const ParameterNode& parameter : function.parameters) {
    auto child = info_.begin<TAG_formal_parameter>(false);
    child.name(parameter.name.view());
    child.type(parameter.type);
    info_.end(child);
  }
  for (const VariableNode& local : function.locals) write_variable(local);
  if (extra_children) write_blocks_and_labels(function, *extras);
  info_.end_children();
}

void EntryWriter::write_blocks_and_labels(const FunctionNode& function,
                                          const FunctionExtras& extras) {
  for (const Range& block : extras.blocks) {
    if (!addresses_.fits(block)) {
      warn_left_out("function", function.name.view(), "the lexical block", block);
      continue;
    }
    auto child = info_.begin<TAG_lexical_block>(false);
    child.address<AT_low_pc>(block.start);
    child.address<AT_high_pc>(block.end);
    info_.end(child);
  }
  for (const LabelNode& label : extras.labels) {
    auto child = info_.begin<TAG_label>(false);
    child.name(label.name.view());
    // A label whose address does not fit keeps its DIE and name.
    if (addresses_.fits(label.address)) {
      child.address<AT_low_pc>(label.address);
    } else {
      warn_left_out("function", function.name.view(), "the address of a label", label.address);
    }
    info_.end(child);
  }
}

}  // namespace QUOR::dwarf::detail
