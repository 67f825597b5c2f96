// The vtables and type_info of the editor's polymorphic classes that have no key
// function of their own, made once here. Made inline, in every file that uses them,
// the arm64 macOS ABI gives their type_info hidden visibility, which the library's
// export list (exports-darwin.txt) would then ask the linker to export, and it warns.
#include "DWARF/model.hpp"
#include "DWARF/output.hpp"
#include "QUOR/DWARF/editor/ModelObject.hpp"

namespace QUOR::dwarf {

detail::Output::~Output() = default;

template class editor::ModelObject<detail::UnitNode>;
template class editor::ModelObject<detail::TypeNode>;
template class editor::ModelObject<detail::VariableNode>;
template class editor::ModelObject<detail::FunctionNode>;

}  // namespace QUOR::dwarf
