/*
 * Passes the packed form's table to register_class and returns its result.
 */
#include "pe/aarch64/PackedFunction.hpp"

#include "registration.hpp"

namespace quor_jni::pe::aarch64 {

bool PackedFunction::register_natives(JNIEnv* env) { return register_class<PackedFunction>(env); }

}  // namespace quor_jni::pe::aarch64
