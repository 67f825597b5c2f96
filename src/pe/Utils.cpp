/*
 * Answers whether the file at a Java path is a PE.
 */
#include "pe/Utils.hpp"

#include "QUOR/PE/utils.hpp"
#include "java/string.hpp"

namespace quor_jni::pe {

jboolean Utils::jni_is_pe(JNIEnv* env, jclass, jstring path) {
  // A path that cannot be converted gives JNI_FALSE without is_pe being called.
  auto native_path = java::lang::to_native_path(env, path);
  return native_path && QUOR::PE::is_pe(*native_path) ? JNI_TRUE : JNI_FALSE;
}

}  // namespace quor_jni::pe
