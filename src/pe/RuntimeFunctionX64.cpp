/*
 * Binds only destroy here; the getters are registered with ExceptionInfo.
 */
#include "pe/RuntimeFunctionX64.hpp"

#include "registration.hpp"

namespace quor_jni::pe {

bool RuntimeFunctionX64::register_natives(JNIEnv* env) {
  return register_class<RuntimeFunctionX64>(env);
}

}  // namespace quor_jni::pe
