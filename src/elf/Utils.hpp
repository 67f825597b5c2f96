#pragma once
#include <jni.h>

#include "jni/class.hpp"

namespace quor_jni::elf {

/// quor.elf.Utils: the ELF format test.
class Utils {
 public:
  static constexpr jni::Class kClass{"quor/elf/Utils"};

  static bool register_natives(JNIEnv* env);
  static jboolean jni_is_elf(JNIEnv* env, jclass cls, jstring path);

  static const JNINativeMethod NATIVE_METHODS[1];
};

}  // namespace quor_jni::elf
