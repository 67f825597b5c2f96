/*
 * Registers the natives of the Java pointer type, whose table is inherited from TypeKindNatives.
 */
#include "dwarf/editor/PointerType.hpp"

#include "registration.hpp"

namespace quor_jni::dwarf::editor {

bool PointerType::register_natives(JNIEnv* env) { return register_class<PointerType>(env); }

}  // namespace quor_jni::dwarf::editor
