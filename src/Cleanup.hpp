#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni {

/// quor.Cleanup: the Java side of the handles' safety net (handle_registry.hpp).
class Cleanup {
 public:
  static constexpr jni::Class kClass{"quor/Cleanup"};

  /// The token of a handle just given to a new object; 0 when it is no tracked one.
  static jlong jni_claim(JNIEnv* env, jclass cls, jlong handle);
  /// The Cleaner's action: frees the handle when it is still tracked under `token`.
  static void jni_release(JNIEnv* env, jclass cls, jlong handle, jlong token);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"claim", &jni_claim>(), static_native<"release", &jni_release>());
};

}  // namespace quor_jni
