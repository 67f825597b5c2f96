#pragma once
// A native called on a destroyed object answers its default (0, false, null, an empty
// optional). It is the caller's fault, so the first such call on an object of each
// family is logged, as a warning naming the Java method called.
#include <jni.h>

#include <atomic>

namespace quor_jni {

namespace detail {
template <const auto& kClass>
inline std::atomic<bool> destroyed_use_reported{false};

void log_destroyed_use(JNIEnv* env, const char* family);
}  // namespace detail

/// Reports a call on a destroyed object of kClass's family, once per family.
template <const auto& kClass>
[[gnu::cold, gnu::noinline]] void report_destroyed_use(JNIEnv* env) {
  if (detail::destroyed_use_reported<kClass>.exchange(true, std::memory_order_relaxed)) return;
  detail::log_destroyed_use(env, kClass.name);
}

}  // namespace quor_jni
