/*
 * Registers the common ARM64 class, then its packed and unpacked forms, stopping at the first
 * failure.
 */
#include "pe/RuntimeFunctionAArch64.hpp"

#include "pe/aarch64/PackedFunction.hpp"
#include "pe/aarch64/UnpackedFunction.hpp"
#include "registration.hpp"

namespace quor_jni::pe {

bool RuntimeFunctionAArch64::register_natives(JNIEnv* env) {
  return register_class<RuntimeFunctionAArch64>(env) &&
         aarch64::PackedFunction::register_natives(env) &&
         aarch64::UnpackedFunction::register_natives(env);
}

}  // namespace quor_jni::pe
