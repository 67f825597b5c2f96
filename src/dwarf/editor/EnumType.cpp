/*
 * Registers the natives of the Java enumeration type and its enumerators.
 */
#include "dwarf/editor/EnumType.hpp"

#include "registration.hpp"

namespace quor_jni::dwarf::editor {

// Value is passed along here, so one call covers both classes.
bool EnumType::register_natives(JNIEnv* env) { return register_class<EnumType, Value>(env); }

bool EnumType::Value::register_natives(JNIEnv* env) { return register_class<Value>(env); }

}  // namespace quor_jni::dwarf::editor
