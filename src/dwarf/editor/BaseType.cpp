/*
 * Registers BaseType through register_class; its nested Encoding is not passed here.
 */
#include "dwarf/editor/BaseType.hpp"

#include "registration.hpp"

namespace quor_jni::dwarf::editor {

bool BaseType::register_natives(JNIEnv* env) { return register_class<BaseType>(env); }

}  // namespace quor_jni::dwarf::editor
