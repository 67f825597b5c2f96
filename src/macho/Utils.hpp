#pragma once
#include <jni.h>

#include "jni/class.hpp"

namespace quor_jni::macho {

/// quor.macho.Utils: the Mach-O and fat-file format tests.
class Utils {
 public:
  static constexpr jni::Class kClass{"quor/macho/Utils"};

  static bool register_natives(JNIEnv* env);
  static jboolean jni_is_macho(JNIEnv* env, jclass cls, jstring path);
  static jboolean jni_is_fat(JNIEnv* env, jclass cls, jstring path);

  static const JNINativeMethod NATIVE_METHODS[2];
};

}  // namespace quor_jni::macho
