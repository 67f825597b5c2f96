/*
 * Binds the lone destroy row; false if the class is not found.
 */
#include "pe/CHPEMetadataX86.hpp"

#include "registration.hpp"

namespace quor_jni::pe {

bool CHPEMetadataX86::register_natives(JNIEnv* env) { return register_class<CHPEMetadataX86>(env); }

}  // namespace quor_jni::pe
