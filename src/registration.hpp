#pragma once
// Registering a wrapper's natives: find its Java class (cached), register its
// NATIVE_METHODS, log "'<class>' registered". A failure is logged with what the JVM
// said, its Java exception cleared, and reported as false so that JNI_OnLoad can
// refuse to load. Which classes, and in which order: registered_classes.hpp.
#include <jni.h>

#include <cstddef>
#include <type_traits>

#include "jni/class_ref.hpp"
#include "native_method.hpp"

namespace quor_jni {

namespace detail {
bool register_table(JNIEnv* env, jclass cls, const char* name, const JNINativeMethod* methods,
                    size_t count);
}

/// Logs "'<name>' registered" at debug level.
void log_registered(const char* name);

/// Registers W's NATIVE_METHODS and logs W's message.
template <class W>
bool register_class(JNIEnv* env) {
  static_assert(kIsNativeTable<std::remove_cvref_t<decltype(W::NATIVE_METHODS)>>,
                "a NATIVE_METHODS table is made by natives(...), which sizes it by its rows");
  if constexpr (kIsNativeTable<std::remove_cvref_t<decltype(W::NATIVE_METHODS)>>) {
    const auto& rows = W::NATIVE_METHODS.rows;
    if (!detail::register_table(env, jni::ClassRef<W::kClass>(), W::kClass.name, rows.data(),
                                rows.size())) {
      return false;
    }
    log_registered(W::kClass.name);
    return true;
  } else {
    return false;
  }
}

/// An ordered list of wrapper classes.
template <class... W>
struct ClassList {
  static constexpr size_t size = sizeof...(W);
  /// Registers each in order; stops at the first that fails.
  static bool register_all(JNIEnv* env) { return (register_class<W>(env) && ...); }
  /// Their Java class names, in order.
  static constexpr const char* kNames[] = {W::kClass.name...};
};

/// Unregisters every class registered so far. A JNI_OnLoad that refuses to load
/// calls it: the JVM then unloads the bridge, and natives left registered would
/// point into unmapped code.
void unregister_all(JNIEnv* env);

}  // namespace quor_jni
