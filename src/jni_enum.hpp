#pragma once
// QUOR enumeration values to Java enum constants, by name: the constant that the
// Java enum's valueOf finds for the name QUOR's to_string gives the value. So the
// Java enum needs a constant for every name to_string can produce (UNKNOWN
// included), in any order. The opposite direction, by ordinal, is java/enum.hpp.
//
// The constants are looked up once per name and kept as global references: to_string
// gives one of a few fixed texts, so the cache stays small whatever a file holds.
#include <jni.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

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
  static constexpr auto kClass =
      jni::Class{kName.c_str(), jni::StaticMethod{"valueOf", kValueOfSignature.c_str()}};

  /// The constant named to_string(value) (found by argument-dependent lookup in E's
  /// namespace), or null with the JVM's exception pending.
  static jobject from(E value) {
    const char* name = to_string(value);
    JNIEnv* env = jni::JniEnv::GetEnv();
    if (jobject constant = cached(name)) return env->NewLocalRef(constant);
    jclass cls = jni::ClassRef<kClass>();
    jmethodID value_of = cls ? jni::StaticMethodId<kClass, "valueOf">() : nullptr;
    if (value_of == nullptr) return nullptr;
    jni::LocalRef<jstring> text(java::lang::to_java_string(env, name));
    if (!text) return nullptr;
    jobject constant = env->CallStaticObjectMethod(cls, value_of, text.get());
    if (constant != nullptr && !env->ExceptionCheck()) keep(env, name, constant);
    return constant;
  }

 private:
  // Names are to_string's own texts, compared by address: a slot is published by its
  // name once its constant is stored, and never changes after.
  struct Slot {
    std::atomic<const char*> name{nullptr};
    jobject constant = nullptr;
  };
  static constexpr size_t kSlots = 64;
  static inline std::array<Slot, kSlots> slots_{};
  static inline std::mutex filling_;

  static jobject cached(const char* name) {
    for (const Slot& slot : slots_) {
      const char* kept = slot.name.load(std::memory_order_acquire);
      if (kept == name) return slot.constant;
      if (kept == nullptr) break;
    }
    return nullptr;
  }

  // Keeps a global reference to `constant` under `name`; when every slot is taken the
  // constant is simply looked up again next time.
  static void keep(JNIEnv* env, const char* name, jobject constant) {
    std::lock_guard<std::mutex> lock(filling_);
    for (Slot& slot : slots_) {
      const char* kept = slot.name.load(std::memory_order_relaxed);
      if (kept == name) return;  // another thread kept it first
      if (kept != nullptr) continue;
      slot.constant = env->NewGlobalRef(constant);
      if (slot.constant != nullptr) slot.name.store(name, std::memory_order_release);
      return;
    }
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
