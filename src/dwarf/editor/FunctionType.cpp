#include "dwarf/editor/FunctionType.hpp"

#include "registration.hpp"

namespace quor_jni::dwarf::editor {

// FunctionType's line comes before its parameter's.
bool FunctionType::register_natives(JNIEnv* env) {
  return register_class<FunctionType>(env) && Parameter::register_natives(env);
}

bool FunctionType::Parameter::register_natives(JNIEnv* env) {
  return register_class<Parameter>(env);
}

}  // namespace quor_jni::dwarf::editor
