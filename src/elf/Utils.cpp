#include "elf/Utils.hpp"

#include "QUOR/ELF/utils.hpp"
#include "java/string.hpp"
#include "registration.hpp"

namespace quor_jni::elf {

bool Utils::register_natives(JNIEnv* env) { return register_class<Utils>(env); }

jboolean Utils::jni_is_elf(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  return native_path && QUOR::ELF::is_elf(*native_path) ? JNI_TRUE : JNI_FALSE;
}

}  // namespace quor_jni::elf
