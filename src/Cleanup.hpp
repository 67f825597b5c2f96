#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"
#include "tracked_handle.hpp"

namespace quor_jni {

/// quor.Cleanup: the Java side of the handles' safety net (tracked_handle.hpp).
class Cleanup {
 public:
  static constexpr auto kClass = jni::Class{"quor/Cleanup"};

  /// The claim of the constructor of a new object over `handle`: the handle holds
  /// `tracker` until the object is destroyed or released. Nothing when `handle` is not
  /// the one the bridge is giving that object.
  static void jni_claim(JNIEnv* env, jclass cls, jlong handle, jobject tracker);
  /// What the cleaner thread does for an unreachable object: releases what destroy()
  /// did not and frees the handle.
  static void jni_release(JNIEnv* env, jclass cls, jlong handle);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"claim", &jni_claim, void(jlong, cleanup::Tracker)>(),
              static_native<"release", &jni_release>());
};

}  // namespace quor_jni
