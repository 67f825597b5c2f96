/*
 * Registers the Java typedef's natives, a table inherited from TypeKindNatives.
 */
#include "dwarf/editor/TypeDef.hpp"

#include "registration.hpp"

namespace quor_jni::dwarf::editor {

bool TypeDef::register_natives(JNIEnv* env) { return register_class<TypeDef>(env); }

}  // namespace quor_jni::dwarf::editor
