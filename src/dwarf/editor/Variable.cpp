/*
 * Registers the natives that edit and release a Java variable.
 */
#include "dwarf/editor/Variable.hpp"

#include "registration.hpp"

namespace quor_jni::dwarf::editor {

bool Variable::register_natives(JNIEnv* env) { return register_class<Variable>(env); }

}  // namespace quor_jni::dwarf::editor
