#pragma once
#include <jni.h>

#include "QUOR/Binary.hpp"
#include "handle.hpp"
#include "jni/class.hpp"

namespace quor_jni::generic {

/// quor.generic.Binary: what every parsed binary answers. Its `impl` serves all the
/// binary classes (ELF, PE, Mach-O), which are its Java subclasses.
class Binary {
 public:
  static constexpr jni::Class kClass{"quor/generic/Binary", jni::Field{"impl", "J"}};
  using Handle = JNI<Binary, canbe_unique<QUOR::Binary>, "impl">;

  static bool register_natives(JNIEnv* env);

  static jlong jni_get_imagebase(JNIEnv* env, jobject self);
  static jobject jni_offset_to_virtual_address(JNIEnv* env, jobject self, jlong offset,
                                               jlong slide);
  static void jni_destroy(JNIEnv* env, jobject self);

  static const JNINativeMethod NATIVE_METHODS[3];
};

}  // namespace quor_jni::generic
