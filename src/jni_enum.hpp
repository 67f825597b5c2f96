#pragma once
// QUOR enumeration values to Java enum constants, by name: the constant that the
// Java enum's valueOf finds for the name QUOR's to_string gives the value. So the
// Java enum needs a constant for every name to_string can produce (UNKNOWN
// included), in any order. The opposite direction, by ordinal, is java/enum.hpp.
#include <jni.h>

#include <cstddef>

#include "accessors.hpp"
#include "java/string.hpp"
#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/local_ref.hpp"
#include "jni/string_literal.hpp"
#include "jni/thread_guard.hpp"

namespace quor_jni {

namespace detail {
/// "(Ljava/lang/String;)L<kName>;", the signature of valueOf of the enum kName.
template <jni::metaprogramming::StringLiteral kName>
constexpr auto value_of_signature() {
  constexpr char kPrefix[] = "(Ljava/lang/String;)L";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  constexpr size_t kNameLength = kName.view().size();
  char text[kPrefixLength + kNameLength + 2] = {};
  for (size_t i = 0; i < kPrefixLength; ++i) text[i] = kPrefix[i];
  for (size_t i = 0; i < kNameLength; ++i) text[kPrefixLength + i] = kName.value[i];
  text[kPrefixLength + kNameLength] = ';';
  return jni::metaprogramming::StringLiteral<sizeof text>(text);
}
}  // namespace detail

/// The Java enum class kName (slash-separated) that stands for the QUOR enum E.
template <class E, jni::metaprogramming::StringLiteral kName>
struct JNIEnum {
  using value_type = E;
  static constexpr auto kValueOfSignature = detail::value_of_signature<kName>();
  static constexpr jni::Class kClass{kName.c_str(),
                                     jni::StaticMethod{"valueOf", kValueOfSignature.c_str()}};

  /// The constant named to_string(value) (found by argument-dependent lookup in E's
  /// namespace), or null with the JVM's exception pending.
  static jobject from(E value) {
    jclass cls = jni::ClassRef<kClass>();
    jmethodID value_of = cls ? jni::StaticMethodId<kClass, "valueOf">() : nullptr;
    if (value_of == nullptr) return nullptr;
    JNIEnv* env = jni::JniEnv::GetEnv();
    jni::LocalRef<jstring> name(java::lang::to_java_string(env, to_string(value)));
    if (!name) return nullptr;
    return env->CallStaticObjectMethod(cls, value_of, name.get());
  }
};

/// getter<Handle, &Q::kind, SomeJNIEnum>: the constant of the value's name.
template <class E, jni::metaprogramming::StringLiteral kName>
struct java_result<JNIEnum<E, kName>> {
  using type = jobject;
  static jobject absent() { return nullptr; }
  static jobject from(E value) { return JNIEnum<E, kName>::from(value); }
};

}  // namespace quor_jni
