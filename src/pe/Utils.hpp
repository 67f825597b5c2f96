/*
 * Binds the static isPE test, which needs no native object.
 */
#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::pe {

/// quor.pe.Utils: the PE format test.
class Utils {
 public:
  static constexpr jni::Class kClass{"quor/pe/Utils"};

  static jboolean jni_is_pe(JNIEnv* env, jclass cls, jstring path);

  // static_native fits the jclass second parameter; the other tables' rows take an object.
  static inline const auto NATIVE_METHODS = natives(static_native<"isPE", &Utils::jni_is_pe>());
};

}  // namespace quor_jni::pe
