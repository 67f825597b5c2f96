#pragma once
// java.util.Optional, OptionalLong and OptionalInt results.
//
// The empty values are singletons in the JDK, so each is fetched once and kept as a
// global reference; an absent result then costs one NewLocalRef.
#include <jni.h>

#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/thread_guard.hpp"

namespace java::util {

namespace detail {
/// A new local reference to the cached result of kClass's static "empty()".
template <const auto& kClass>
jobject cached_empty() {
  static jni::DoubleLockedValue<jobject> empty;
  JNIEnv* env = jni::JniEnv::GetEnv();
  jobject global = empty.LoadAndMaybeInit([env]() -> jobject {
    jclass cls = jni::ClassRef<kClass>();
    jmethodID method = cls ? jni::StaticMethodId<kClass, "empty">() : nullptr;
    if (method == nullptr) return nullptr;
    jobject local = env->CallStaticObjectMethod(cls, method);
    if (env->ExceptionCheck() || local == nullptr) return nullptr;
    jobject kept = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    return kept;
  });
  return global ? env->NewLocalRef(global) : nullptr;
}
/// kClass's static "of(value)", or null with the JVM's exception pending.
template <const auto& kClass, class... Args>
jobject call_of(Args... args) {
  jclass cls = jni::ClassRef<kClass>();
  jmethodID method = cls ? jni::StaticMethodId<kClass, "of">() : nullptr;
  return method ? jni::JniEnv::GetEnv()->CallStaticObjectMethod(cls, method, args...) : nullptr;
}
}  // namespace detail

struct OptionalLong {
  static constexpr auto kClass =
      jni::Class{"java/util/OptionalLong", jni::StaticMethod{"of", "(J)Ljava/util/OptionalLong;"},
                 jni::StaticMethod{"empty", "()Ljava/util/OptionalLong;"}};
  static jobject of(long long value) { return detail::call_of<kClass>(static_cast<jlong>(value)); }
  static jobject empty() { return detail::cached_empty<kClass>(); }
};

struct OptionalInt {
  static constexpr auto kClass =
      jni::Class{"java/util/OptionalInt", jni::StaticMethod{"of", "(I)Ljava/util/OptionalInt;"},
                 jni::StaticMethod{"empty", "()Ljava/util/OptionalInt;"}};
  static jobject of(int value) { return detail::call_of<kClass>(static_cast<jint>(value)); }
  static jobject empty() { return detail::cached_empty<kClass>(); }
};

/// java.util.Optional of any object.
struct OptionalClass {
  static constexpr auto kClass = jni::Class{
      "java/util/Optional", jni::StaticMethod{"of", "(Ljava/lang/Object;)Ljava/util/Optional;"},
      jni::StaticMethod{"empty", "()Ljava/util/Optional;"}};
  /// Optional.of(object); object must not be null.
  static jobject of(jobject object) { return detail::call_of<kClass>(object); }
  static jobject empty() { return detail::cached_empty<kClass>(); }
};

}  // namespace java::util
