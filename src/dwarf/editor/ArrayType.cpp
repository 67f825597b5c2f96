/*
 * Registers ArrayType with the JVM by instantiating the shared register_class template.
 */
#include "dwarf/editor/ArrayType.hpp"

#include "registration.hpp"

namespace quor_jni::dwarf::editor {

bool ArrayType::register_natives(JNIEnv* env) { return register_class<ArrayType>(env); }

}  // namespace quor_jni::dwarf::editor
