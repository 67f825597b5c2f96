#pragma once
// What every wrapper's register_natives does: find the Java class (cached), register
// its NATIVE_METHODS, log "'<class>' registered". A failure is logged, its Java
// exception cleared, and reported as false so that JNI_OnLoad can refuse to load.
#include <jni.h>

#include <cstddef>

#include "jni/class_ref.hpp"

namespace quor_jni {

namespace detail {
bool register_table(JNIEnv* env, jclass cls, const char* name, const JNINativeMethod* methods,
                    size_t count);
}

template <const auto& kClass, size_t N>
bool register_table(JNIEnv* env, const JNINativeMethod (&methods)[N]) {
  return detail::register_table(env, jni::ClassRef<kClass>(), kClass.name, methods, N);
}

/// Logs "'<name>' registered" at debug level; always true, to chain with &&.
bool log_registered(const char* name);

/// Unregisters every class registered so far. A JNI_OnLoad that refuses to load
/// calls it: the JVM then unloads the bridge, and natives left registered would
/// point into unmapped code.
void unregister_all(JNIEnv* env);

}  // namespace quor_jni
