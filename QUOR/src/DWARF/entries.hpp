#pragma once
// The writer of each kind of entry a unit holds: types (write_type.cpp), functions
// with their children (write_function.cpp) and variables (write_variable.cpp).
#include "DWARF/address_tables.hpp"
#include "DWARF/info_writer.hpp"
#include "DWARF/model.hpp"

namespace QUOR::dwarf::detail {

class EntryWriter {
 public:
  EntryWriter(InfoWriter& info, AddressTables& addresses) : info_(info), addresses_(addresses) {}

  /// The DIE of `type` (none for void) and its children; sets its DIE offset.
  void write_type(TypeNode& type);
  /// A DW_TAG_subprogram and its parameters, locals, lexical blocks and labels.
  /// Addresses the target cannot hold are left out with a warning.
  void write_function(const FunctionNode& function);
  /// A DW_TAG_variable, global or local.
  void write_variable(const VariableNode& variable);

 private:
  /// The DIE of `type` (not void) with its attributes, to be ended.
  InfoWriter::Die type_die(const TypeNode& type, bool children);
  /// The lexical blocks and labels of `function`, children of its DIE.
  void write_blocks_and_labels(const FunctionNode& function, const FunctionExtras& extras);

  InfoWriter& info_;
  AddressTables& addresses_;
};

}  // namespace QUOR::dwarf::detail
