/*
 * Writes a variable as one childless DIE, with a location expression when it has an address or a
 * stack slot; an address that does not fit costs it only the location.
 */
#include "DWARF/constants.hpp"
#include "DWARF/entries.hpp"

namespace QUOR::dwarf::detail {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

void EntryWriter::write_variable(const VariableNode& variable) {
  auto die = info_.begin<TAG_variable>(false);
  die.name(variable.name.view());
  if (variable.external) die.flag<AT_external>();
  die.type(variable.type);
  switch (variable.location) {
    case VariableNode::Location::NONE: break;
    case VariableNode::Location::ADDRESS:
      if (!addresses_.fits(variable.value)) {
        warn_left_out("variable", variable.name.view(), "the address", variable.value);
        break;
      }
      die.expression<AT_location>([&](Cursor& ops) {
        ops.u8(OP_addr);
        ops.fixed(variable.value, addresses_.address_size());
      });
      break;
    case VariableNode::Location::STACK:
      die.expression<AT_location>([&](Cursor& ops) {
        ops.u8(OP_fbreg);
        // The offset is held as two's complement: FFFFFFFFFFFFFFF0 turns back into -16, one LEB128
        // byte (70), making the expression 2 bytes long.
        ops.sleb(static_cast<int64_t>(variable.value));
      });
      break;
  }
  info_.end(die);
}

}  // namespace QUOR::dwarf::detail
