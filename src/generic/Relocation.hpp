#pragma once
#include <jni.h>

#include "QUOR/Relocation.hpp"
#include "handle.hpp"
#include "jni/class.hpp"

namespace quor_jni::generic {

/// quor.generic.Relocation: address and size of any relocation. Its handle always
/// borrows the relocation from its binary.
class Relocation {
 public:
  static constexpr jni::Class kClass{"quor/generic/Relocation", jni::Field{"impl", "J"}};
  using Handle = JNI<Relocation, canbe_unique<QUOR::Relocation>, "impl">;

  static bool register_natives(JNIEnv* env);

  static jlong jni_get_address(JNIEnv* env, jobject self);
  static jint jni_get_size(JNIEnv* env, jobject self);
  static void jni_destroy(JNIEnv* env, jobject self);

  static const JNINativeMethod NATIVE_METHODS[3];
};

}  // namespace quor_jni::generic
