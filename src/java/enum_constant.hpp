#pragma once
// QUOR enumeration values to Java enum constants, by name: the constant that the
// Java enum's valueOf finds for the name QUOR's to_string gives the value. So the
// Java enum needs a constant for every name to_string can produce (UNKNOWN
// included), in any order. The opposite direction, by ordinal, is enum.hpp.
//
// The constants are looked up once per value and kept as global references in a
// fixed number of slots, so the cache stays small whatever a file holds.
#include <jni.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "java/string.hpp"
#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/descriptor.hpp"
#include "jni/local_ref.hpp"
#include "jni/string_literal.hpp"
#include "jni/thread_guard.hpp"

namespace java::lang {

namespace detail {
/// The Java class kName, by name alone.
template <jni::metaprogramming::StringLiteral kName>
struct NamedClass {
  static constexpr auto kClass = jni::Class{kName.c_str()};
};
}  // namespace detail

/// The Java enum class kName (slash-separated) that stands for the QUOR enum E.
template <class E, jni::metaprogramming::StringLiteral kName>
struct EnumConstant {
  using value_type = E;
  /// "(Ljava/lang/String;)L<kName>;", the signature of valueOf.
  static constexpr auto kValueOfSignature =
      jni::method_descriptor<detail::NamedClass<kName>(jstring)>;
  static constexpr auto kClass =
      jni::Class{kName.c_str(), jni::StaticMethod{"valueOf", kValueOfSignature.c_str()}};

  /// A new local reference to the constant named to_string(value) (found by
  /// argument-dependent lookup in E's namespace), or null with the JVM's exception
  /// pending; `env` is the calling thread's environment.
  static jobject from(JNIEnv* env, E value) {
    if (jobject constant = cached(value)) return env->NewLocalRef(constant);
    return look_up(value);
  }
  static jobject from(E value) { return from(jni::JniEnv::GetEnv(), value); }

 private:
  // A slot is published by its key (the value, made non-zero) once its constant is
  // stored, and never changes after. Values beyond the slots are looked up each time.
  struct Slot {
    std::atomic<uint64_t> key{0};
    jobject constant = nullptr;
  };
  static constexpr size_t kSlots = 64;
  static inline std::array<Slot, kSlots> slots_{};
  static inline std::mutex filling_;

  static uint64_t key_of(E value) {
    using U = std::make_unsigned_t<std::underlying_type_t<E>>;
    return (uint64_t{static_cast<U>(value)} << 1) | 1;
  }

  /// The global reference kept for `value`, or null.
  static jobject cached(E value) {
    const uint64_t key = key_of(value);
    for (const Slot& slot : slots_) {
      const uint64_t kept = slot.key.load(std::memory_order_acquire);
      if (kept == key) return slot.constant;
      if (kept == 0) break;
    }
    return nullptr;
  }

  /// A value not kept: valueOf of its name (a new local reference), then kept in a
  /// slot.
  [[gnu::cold, gnu::noinline]] static jobject look_up(E value) {
    const uint64_t key = key_of(value);
    const char* name = to_string(value);
    JNIEnv* env = jni::JniEnv::GetEnv();
    jclass cls = jni::ClassRef<kClass>();
    jmethodID value_of = cls ? jni::StaticMethodId<kClass, "valueOf">() : nullptr;
    if (value_of == nullptr) return nullptr;
    jni::LocalRef<jstring> text(to_java_string(env, name));
    if (!text) return nullptr;
    jobject constant = env->CallStaticObjectMethod(cls, value_of, text.get());
    if (constant != nullptr && !env->ExceptionCheck()) keep(env, key, constant);
    return constant;
  }

  // Keeps a global reference to `constant` under `key`; when every slot is taken the
  // constant is simply looked up again next time.
  static void keep(JNIEnv* env, uint64_t key, jobject constant) {
    std::lock_guard<std::mutex> lock(filling_);
    for (Slot& slot : slots_) {
      const uint64_t kept = slot.key.load(std::memory_order_relaxed);
      if (kept == key) return;  // another thread kept it first
      if (kept != 0) continue;
      slot.constant = env->NewGlobalRef(constant);
      if (slot.constant != nullptr) slot.key.store(key, std::memory_order_release);
      return;
    }
  }
};

}  // namespace java::lang
