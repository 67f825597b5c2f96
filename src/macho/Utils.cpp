/*
 * Answers two format questions about a file given by path, keeping no state between calls.
 */
#include "macho/Utils.hpp"

#include "QUOR/MachO/utils.hpp"
#include "java/string.hpp"

namespace quor_jni::macho {

jboolean Utils::jni_is_macho(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  // && binds tighter than ?:, so a path that did not convert gives JNI_FALSE without reaching
  // QUOR.
  return native_path && QUOR::MachO::is_macho(*native_path) ? JNI_TRUE : JNI_FALSE;
}

jboolean Utils::jni_is_fat(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  return native_path && QUOR::MachO::is_fat(*native_path) ? JNI_TRUE : JNI_FALSE;
}

}  // namespace quor_jni::macho
