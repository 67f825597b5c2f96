/*
 * Tests whether a path names an ELF file.
 */
#include "elf/Utils.hpp"

#include "QUOR/ELF/utils.hpp"
#include "java/string.hpp"

namespace quor_jni::elf {

jboolean Utils::jni_is_elf(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  // A path that cannot be converted gives false without reaching the library.
  return native_path && QUOR::ELF::is_elf(*native_path) ? JNI_TRUE : JNI_FALSE;
}

}  // namespace quor_jni::elf
