/*
 * Binds two stateless tests on a file path to static Java natives.
 */
#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::macho {

/// quor.macho.Utils: the Mach-O and fat-file format tests.
class Utils {
 public:
  // No constructor or impl field is listed, as these natives need no object.
  static constexpr jni::Class kClass{"quor/macho/Utils"};

  static jboolean jni_is_macho(JNIEnv* env, jclass cls, jstring path);
  static jboolean jni_is_fat(JNIEnv* env, jclass cls, jstring path);

  // Neither function has a jobject in its type, so each row derives its descriptor from it:
  // (Ljava/lang/String;)Z.
  static inline const auto NATIVE_METHODS =
      natives(static_native<"isMachO", &Utils::jni_is_macho>(),
              static_native<"isFat", &Utils::jni_is_fat>());
};

}  // namespace quor_jni::macho
