#pragma once
// Cached global class references and member IDs, one cache per class description
// and member, looked up on first use and kept for the life of the process. Reads
// after the first are one atomic load.
//
// A lookup that fails returns null and leaves the JVM's exception pending: the
// caller must return to Java without another JNI call.
#include <jni.h>

#include "jni/class.hpp"
#include "jni/double_locked_value.hpp"
#include "jni/string_literal.hpp"

namespace jni {

namespace detail {
jclass LookupClass(const char* name);
jmethodID LookupMethod(jclass cls, const char* name, const char* signature, bool is_static);
jfieldID LookupField(jclass cls, const char* name, const char* signature);

template <const auto& kClass>
inline DoubleLockedValue<jclass> class_cache;
template <const auto& kClass>
inline DoubleLockedValue<jmethodID> constructor_cache;
template <const auto& kClass, metaprogramming::StringLiteral kName>
inline DoubleLockedValue<jfieldID> field_cache;
template <const auto& kClass, metaprogramming::StringLiteral kName>
inline DoubleLockedValue<jmethodID> method_cache;
template <const auto& kClass, metaprogramming::StringLiteral kName>
inline DoubleLockedValue<jmethodID> static_method_cache;
}  // namespace detail

/// The global reference to kClass's Java class.
template <const auto& kClass>
jclass ClassRef() {
  return detail::class_cache<kClass>.LoadAndMaybeInit(
      [] { return detail::LookupClass(kClass.name); });
}

/// The constructor kClass describes.
template <const auto& kClass>
jmethodID ConstructorId() {
  static_assert(kClass.constructor != nullptr, "the class description names no constructor");
  return detail::constructor_cache<kClass>.LoadAndMaybeInit([]() -> jmethodID {
    jclass cls = ClassRef<kClass>();
    return cls ? detail::LookupMethod(cls, "<init>", kClass.constructor, false) : nullptr;
  });
}

template <const auto& kClass, metaprogramming::StringLiteral kName>
jfieldID FieldId() {
  constexpr size_t i = kClass.field_index(kName.view());
  static_assert(i != kClass.npos, "the class description has no such field");
  return detail::field_cache<kClass, kName>.LoadAndMaybeInit([]() -> jfieldID {
    jclass cls = ClassRef<kClass>();
    return cls ? detail::LookupField(cls, kClass.fields[i].name, kClass.fields[i].signature)
               : nullptr;
  });
}

namespace detail {
/// Looks up the method (static or not) that kClass describes at kIndex.
template <const auto& kClass, size_t kIndex, bool kStatic>
jmethodID LookupDescribedMethod() {
  static_assert(kIndex != kClass.npos, "the class description has no such method");
  jclass cls = ClassRef<kClass>();
  if (cls == nullptr) return nullptr;
  if constexpr (kStatic) {
    const auto& member = kClass.static_methods[kIndex];
    return LookupMethod(cls, member.name, member.signature, true);
  } else {
    const auto& member = kClass.methods[kIndex];
    return LookupMethod(cls, member.name, member.signature, false);
  }
}
}  // namespace detail

template <const auto& kClass, metaprogramming::StringLiteral kName>
jmethodID MethodId() {
  return detail::method_cache<kClass, kName>.LoadAndMaybeInit(
      detail::LookupDescribedMethod<kClass, kClass.method_index(kName.view()), false>);
}

template <const auto& kClass, metaprogramming::StringLiteral kName>
jmethodID StaticMethodId() {
  return detail::static_method_cache<kClass, kName>.LoadAndMaybeInit(
      detail::LookupDescribedMethod<kClass, kClass.static_method_index(kName.view()), true>);
}

}  // namespace jni
