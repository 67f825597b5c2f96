#pragma once
#include <jni.h>

#include "cleanup/tracked_handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::internal {

/// quor.internal.Cleanup: the Java side of the handles' safety net
/// (cleanup/tracked_handle.hpp). A Java side without it has no safety net: its
/// objects are freed by destroy() alone.
class Cleanup {
 public:
  static constexpr auto kClass = jni::Class{"quor/internal/Cleanup"};
  /// quor.internal.Cleanup$Tracker: the phantom reference that follows one object.
  struct Tracker {
    static constexpr auto kClass = jni::Class{"quor/internal/Cleanup$Tracker"};
  };

  /// The claim of the constructor of a new object over `handle`: the tracker table
  /// holds `tracker` until the object is destroyed or freed by the cleaner. Gives the
  /// ticket release() takes back: its slot plus one, or 0 when `handle` is not the
  /// one the bridge is giving that object.
  static jlong jni_claim(JNIEnv* env, jclass cls, jlong handle, jobject tracker);
  /// What the cleaner thread does with a tracker the collector queued.
  static void jni_release(JNIEnv* env, jclass cls, jobject tracker, jlong handle, jlong ticket);

  /// How many destroyed objects wait for the collector to find them unreachable, as
  /// their native memory was lent.
  static jlong jni_awaiting_collection(JNIEnv* env, jclass cls);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"claim", &jni_claim, jlong(jlong, Tracker)>(),
              static_native<"release", &jni_release, void(Tracker, jlong, jlong)>(),
              static_native<"awaitingCollection", &jni_awaiting_collection>());
};

}  // namespace quor_jni::internal
