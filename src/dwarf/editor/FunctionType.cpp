#include "dwarf/editor/FunctionType.hpp"

namespace quor_jni::dwarf::editor {

// FunctionType's line comes before its parameter's.
}  // namespace quor_jni::dwarf::editor
