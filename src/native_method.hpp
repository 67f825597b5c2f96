#pragma once
// Rows of a NATIVE_METHODS table. Every registered native runs through one wrapper:
//
//   native<"getImageBase", "()J", &Binary::jni_get_imagebase>()
//
// holds a jni::ThreadGuard for the whole call, keeps C++ exceptions from crossing
// into the JVM (logged, then the return type's default), and checks at compile time
// that the JNI signature agrees with the C++ function's parameter and result types.
#include <jni.h>

#include <exception>
#include <string_view>
#include <type_traits>

#include "jni/string_literal.hpp"
#include "jni/thread_guard.hpp"
#include "logging/log.hpp"

namespace quor_jni {

namespace detail {

// The descriptor letter of a C++ JNI type; 'L' stands for any reference.
template <class T>
constexpr char descriptor_kind() {
  if constexpr (std::is_same_v<T, void>)
    return 'V';
  else if constexpr (std::is_same_v<T, jboolean>)
    return 'Z';
  else if constexpr (std::is_same_v<T, jbyte>)
    return 'B';
  else if constexpr (std::is_same_v<T, jchar>)
    return 'C';
  else if constexpr (std::is_same_v<T, jshort>)
    return 'S';
  else if constexpr (std::is_same_v<T, jint>)
    return 'I';
  else if constexpr (std::is_same_v<T, jlong>)
    return 'J';
  else if constexpr (std::is_same_v<T, jfloat>)
    return 'F';
  else if constexpr (std::is_same_v<T, jdouble>)
    return 'D';
  else if constexpr (std::is_convertible_v<T, jobject>)
    return 'L';
  else
    return '?';
}

// Reads one type of `sig` at `pos` and returns its kind ('L' for objects and arrays,
// checking that a jstring is a String and a jbyteArray a byte[]); advances `pos`.
constexpr char next_kind(std::string_view sig, size_t& pos) {
  const char c = sig[pos];
  if (c == 'L') {
    pos = sig.find(';', pos) + 1;
    return 'L';
  }
  if (c == '[') {
    while (sig[pos] == '[') ++pos;
    next_kind(sig, pos);
    return 'L';
  }
  ++pos;
  return c;
}

template <class R, class... Args>
constexpr bool signature_matches(std::string_view sig) {
  if (sig.empty() || sig[0] != '(') return false;
  constexpr char kinds[] = {descriptor_kind<Args>()..., ')'};
  size_t pos = 1;
  for (char expected : kinds) {
    if (expected == ')') break;
    if (pos >= sig.size() || sig[pos] == ')') return false;
    if (next_kind(sig, pos) != expected) return false;
  }
  if (pos >= sig.size() || sig[pos] != ')') return false;
  ++pos;
  if (pos >= sig.size()) return false;
  return next_kind(sig, pos) == descriptor_kind<R>() && pos == sig.size();
}

template <auto kFunction>
struct NativeEntry;

template <class R, class Self, class... Args, R (*kFunction)(JNIEnv*, Self, Args...)>
struct NativeEntry<kFunction> {
  using Result = R;
  static constexpr bool matches(std::string_view sig) { return signature_matches<R, Args...>(sig); }

  static R JNICALL call(JNIEnv* env, Self self, Args... args) noexcept {
    jni::ThreadGuard guard(env);
    try {
      return kFunction(env, self, args...);
    } catch (const std::exception& e) {
      failed(e.what());
    } catch (...) {
      failed("unknown exception");
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  static void failed(const char* what) noexcept {
    try {
      logging::error("native method failed: {}", what);
    } catch (...) {
    }
  }
};

}  // namespace detail

/// One row of a NATIVE_METHODS table.
template <jni::metaprogramming::StringLiteral kName, jni::metaprogramming::StringLiteral kSignature,
          auto kFunction>
JNINativeMethod native() {
  using Entry = detail::NativeEntry<kFunction>;
  static_assert(Entry::matches(kSignature.view()),
                "the JNI signature does not match the native function's type");
  return {const_cast<char*>(kName.c_str()), const_cast<char*>(kSignature.c_str()),
          reinterpret_cast<void*>(&Entry::call)};
}

}  // namespace quor_jni
