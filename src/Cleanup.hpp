#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni {

/// quor.Cleanup: the Java side of the handles' safety net (tracked_handle.hpp).
class Cleanup {
 public:
  static constexpr auto kClass = jni::Class{"quor/Cleanup"};

  /// The claim of the constructor of a new object over `handle`: what its Cleaner
  /// action holds, the owner the object borrows from or else the class itself; null
  /// when `handle` is not the one the bridge is giving that object.
  static jobject jni_claim(JNIEnv* env, jclass cls, jlong handle);
  /// The Cleaner's action: releases what destroy() did not and frees the handle.
  static void jni_release(JNIEnv* env, jclass cls, jlong handle);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"claim", "(J)Ljava/lang/Object;", &jni_claim>(),
              static_native<"release", &jni_release>());
};

}  // namespace quor_jni
