#pragma once
// What every wrapper's register_natives does: find the Java class (cached), register
// its NATIVE_METHODS, log "'<class>' registered". A failure is logged, its Java
// exception cleared, and reported as false so that JNI_OnLoad can refuse to load.
//
//   bool Binary::register_natives(JNIEnv* env) {
//     return register_class<Binary, Relocation>(env) && RelocationsIterator::register_natives(env);
//   }
//
// registers Binary's table, then Relocation's (whose message so comes first), then
// logs Binary's message; the classes registered after the message follow with &&.
#include <jni.h>

#include <cstddef>

#include "jni/class_ref.hpp"
#include "native_method.hpp"

namespace quor_jni {

namespace detail {
bool register_table(JNIEnv* env, jclass cls, const char* name, const JNINativeMethod* methods,
                    size_t count);
}

/// Logs "'<name>' registered" at debug level; always true, to chain with &&.
bool log_registered(const char* name);

/// Registers W's NATIVE_METHODS, then (before W's message) the classes
/// RegisteredFirst, then logs W's message.
template <class W, class... RegisteredFirst>
bool register_class(JNIEnv* env) {
  static_assert(kIsNativeTable<std::remove_cvref_t<decltype(W::NATIVE_METHODS)>>,
                "a NATIVE_METHODS table is made by natives(...), which sizes it by its rows");
  if constexpr (kIsNativeTable<std::remove_cvref_t<decltype(W::NATIVE_METHODS)>>) {
    const auto& rows = W::NATIVE_METHODS.rows;
    return detail::register_table(env, jni::ClassRef<W::kClass>(), W::kClass.name, rows.data(),
                                  rows.size()) &&
           (RegisteredFirst::register_natives(env) && ...) && log_registered(W::kClass.name);
  } else {
    return false;
  }
}

/// Unregisters every class registered so far. A JNI_OnLoad that refuses to load
/// calls it: the JVM then unloads the bridge, and natives left registered would
/// point into unmapped code.
void unregister_all(JNIEnv* env);

}  // namespace quor_jni
