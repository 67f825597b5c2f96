/*
 * Passes this class's native table to register_class and returns its verdict.
 */
#include "pe/CHPEMetadataARM64.hpp"

#include "registration.hpp"

namespace quor_jni::pe {

bool CHPEMetadataARM64::register_natives(JNIEnv* env) {
  return register_class<CHPEMetadataARM64>(env);
}

}  // namespace quor_jni::pe
