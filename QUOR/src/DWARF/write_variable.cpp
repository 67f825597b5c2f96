#include "DWARF/constants.hpp"
#include "DWARF/entries.hpp"

namespace QUOR::dwarf::detail {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

void EntryWriter::write_variable(const VariableNode& variable) {
  info_.begin<TAG_variable>(false);
  info_.name(variable.name);
  if (variable.external) info_.flag<AT_external>();
  info_.type(variable.type);
  switch (variable.location) {
    case VariableNode::Location::NONE: break;
    case VariableNode::Location::ADDRESS:
      if (!addresses_.fits(variable.value)) {
        warn_left_out("variable", variable.name, "the address", variable.value);
        break;
      }
      info_.expression<AT_location>([&](ByteWriter& ops) {
        ops.u8(OP_addr);
        ops.fixed(variable.value, addresses_.address_size());
      });
      break;
    case VariableNode::Location::STACK:
      info_.expression<AT_location>([&](ByteWriter& ops) {
        ops.u8(OP_fbreg);
        ops.sleb(static_cast<int64_t>(variable.value));
      });
      break;
  }
  info_.end();
}

}  // namespace QUOR::dwarf::detail
