/*
 * Registers the code-integrity getters; a failure is already logged when false comes back.
 */
#include "pe/CodeIntegrity.hpp"

#include "registration.hpp"

namespace quor_jni::pe {

bool CodeIntegrity::register_natives(JNIEnv* env) { return register_class<CodeIntegrity>(env); }

}  // namespace quor_jni::pe
