#pragma once
// Rows of a NATIVE_METHODS table. Every registered native runs through one wrapper,
// and a class of ours is named in a descriptor by its type, never by a string:
//
//   static inline const auto NATIVE_METHODS = natives(
//       // made by getter, query or setter (accessors.hpp): the descriptor from its types
//       native<"getRelocations", jni_get_relocations>(),
//       // written by hand: its Java types, as Result(Parameters...)
//       static_native<"parse", &Binary::jni_parse, Binary(jstring)>(),
//       // JDK classes only: the descriptor may be written out
//       native<"getNames", "()Ljava/util/List;", &jni_get_names>(),
//       // no object in its C++ type: the descriptor from that type, here "()V"
//       native<"destroy", jni_destroy>());
//
// The wrapper holds a jni::ThreadGuard for the whole call and keeps C++ exceptions
// from crossing into the JVM (logged, then the return type's default). At compile
// time each row checks that the descriptor agrees with the C++ function, type for
// type (a jstring is exactly a String, a jbyteArray exactly a byte[], an object of a
// class of ours a jobject), and that the receiver is a jobject for `native` and a
// jclass for `static_native`. A table is sized by its rows: natives(...) counts them.
#include <jni.h>

#include <array>
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "jni/descriptor.hpp"
#include "jni/string_literal.hpp"
#include "jni/thread_guard.hpp"
#include "logging/log.hpp"

namespace quor_jni {

/// Rows name an array of objects by its element's Java type: ArrayOf<Binary>.
using jni::ArrayOf;

namespace detail {

// True when every class `sig` names is the JDK's (java/...): a class of ours is
// named by its wrapper type, so that its name is written once, in its kClass.
constexpr bool names_only_jdk_classes(std::string_view sig) {
  for (size_t pos = sig.find('L'); pos != std::string_view::npos; pos = sig.find('L', pos)) {
    if (sig.substr(pos + 1, 5) != "java/") return false;
    const size_t end = sig.find(';', pos);
    if (end == std::string_view::npos) return true;  // malformed: signature_matches refuses it
    pos = end + 1;
  }
  return true;
}

template <auto kFunction>
struct NativeEntry;

template <class R, class Self, class... Args, R (*kFunction)(JNIEnv*, Self, Args...)>
struct NativeEntry<kFunction> {
  using Result = R;
  using Receiver = Self;
  static constexpr bool matches(std::string_view sig) {
    return jni::signature_matches<R, Args...>(sig);
  }
  template <class JavaSignature>
  static constexpr bool passed_as = JavaSignature::template passed_as<R, Args...>;

  static R JNICALL call(JNIEnv* env, Self self, Args... args) noexcept {
    jni::ThreadGuard guard(env);
    try {
      return kFunction(env, self, args...);
    } catch (const std::exception& e) {
      failed(e.what());
    } catch (...) {
      // Also what libQUOR throws: it carries its own C++ runtime, whose exception
      // types are not the bridge's, so only a catch-all is sure to catch them.
      failed("unknown exception");
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  [[gnu::cold, gnu::noinline]] static void failed(const char* what) noexcept {
    try {
      logging::error("native method failed: {}", what);
    } catch (...) {
    }
  }
};

template <auto kFunction>
JNINativeMethod row(const char* name, const char* signature) {
  return {const_cast<char*>(name), const_cast<char*>(signature),
          reinterpret_cast<void*>(&NativeEntry<kFunction>::call)};
}

/// The Java types of a native whose C++ type holds no jobject: its C++ types
/// themselves (jlong is long, jstring String, jbyteArray byte[]).
template <auto kFunction>
struct own_signature;
template <class R, class Self, class... Args, R (*kFunction)(JNIEnv*, Self, Args...)>
struct own_signature<kFunction> {
  static_assert(!std::is_same_v<R, jobject> && (!std::is_same_v<Args, jobject> && ...),
                "an object in a native's C++ type needs its Java class: write "
                "native<Name, Function, Result(Parameters...)> with the wrapper types");
  using type = R(Args...);
};

template <class Entry, class Receiver>
constexpr bool receives() {
  static_assert(std::is_same_v<typename Entry::Receiver, Receiver>,
                "an instance native takes its receiver as a jobject, a static native its class "
                "as a jclass");
  return true;
}

}  // namespace detail

/// A native function with the Java types of its result and parameters, written as
/// JavaSignature = Result(Parameters...): what getter, query and setter make.
template <auto kFunction, class JavaSignature>
struct TypedNative {
  static constexpr auto function = kFunction;
  using signature = JavaSignature;

  /// Calls the function itself (without the wrapper that its row registers).
  template <class... Args>
  auto operator()(Args&&... args) const {
    return kFunction(std::forward<Args>(args)...);
  }
};

namespace detail {

template <class T>
inline constexpr bool kIsTypedNative = false;
template <auto kFunction, class JavaSignature>
inline constexpr bool kIsTypedNative<TypedNative<kFunction, JavaSignature>> = true;

/// The row of kFunction, whose Java types are JavaSignature.
template <jni::metaprogramming::StringLiteral kName, auto kFunction, class JavaSignature,
          class Receiver>
JNINativeMethod typed_row() {
  using Entry = NativeEntry<kFunction>;
  static_assert(receives<Entry, Receiver>());
  static_assert(Entry::template passed_as<jni::java_signature<JavaSignature>>,
                "the JNI signature does not match the native function's type");
  return row<kFunction>(kName.c_str(), jni::method_descriptor<JavaSignature>.c_str());
}

/// A row that names no Java types: those of its native are taken.
struct ItsOwnTypes {};

/// The row of kNative for a receiver of type Receiver (jobject: an instance native,
/// jclass: a static one), under JavaSignature, or ItsOwnTypes: those of a TypedNative,
/// or of a function whose C++ type says it all.
template <class Receiver, jni::metaprogramming::StringLiteral kName, auto kNative,
          class JavaSignature>
JNINativeMethod row_of() {
  using Native = std::remove_cv_t<decltype(kNative)>;
  if constexpr (!std::is_same_v<JavaSignature, ItsOwnTypes>) {
    return typed_row<kName, kNative, JavaSignature, Receiver>();
  } else if constexpr (kIsTypedNative<Native>) {
    return typed_row<kName, Native::function, typename Native::signature, Receiver>();
  } else {
    return typed_row<kName, kNative, typename own_signature<kNative>::type, Receiver>();
  }
}

/// The row of kFunction under a descriptor written out, which names JDK classes only.
template <jni::metaprogramming::StringLiteral kName, jni::metaprogramming::StringLiteral kSignature,
          auto kFunction, class Receiver>
JNINativeMethod literal_row() {
  using Entry = NativeEntry<kFunction>;
  static_assert(receives<Entry, Receiver>());
  static_assert(names_only_jdk_classes(kSignature.view()),
                "a class of ours is named by its wrapper type, not written in a signature: "
                "native<Name, Function, Result(Parameters...)>");
  static_assert(Entry::matches(kSignature.view()),
                "the JNI signature does not match the native function's type");
  return row<kFunction>(kName.c_str(), kSignature.c_str());
}

}  // namespace detail

/// The row of an instance native (its receiver a jobject), its descriptor made from
/// the Java types JavaSignature = Result(Parameters...), or, without them, from
/// kNative's own (a TypedNative's, or its C++ types when they hold no object).
template <jni::metaprogramming::StringLiteral kName, auto kNative,
          class JavaSignature = detail::ItsOwnTypes>
JNINativeMethod native() {
  return detail::row_of<jobject, kName, kNative, JavaSignature>();
}
/// ... or written out, naming JDK classes only.
template <jni::metaprogramming::StringLiteral kName, jni::metaprogramming::StringLiteral kSignature,
          auto kFunction>
JNINativeMethod native() {
  return detail::literal_row<kName, kSignature, kFunction, jobject>();
}

/// The row of a static native (its receiver the class, a jclass), in the same forms.
template <jni::metaprogramming::StringLiteral kName, auto kNative,
          class JavaSignature = detail::ItsOwnTypes>
JNINativeMethod static_native() {
  return detail::row_of<jclass, kName, kNative, JavaSignature>();
}
template <jni::metaprogramming::StringLiteral kName, jni::metaprogramming::StringLiteral kSignature,
          auto kFunction>
JNINativeMethod static_native() {
  return detail::literal_row<kName, kSignature, kFunction, jclass>();
}

/// A NATIVE_METHODS table: exactly as many rows as it is given.
template <size_t N>
struct NativeTable {
  std::array<JNINativeMethod, N> rows;
};

template <class T>
inline constexpr bool kIsNativeTable = false;
template <size_t N>
inline constexpr bool kIsNativeTable<NativeTable<N>> = true;

template <class... Rows>
NativeTable<sizeof...(Rows)> natives(Rows... rows) {
  static_assert((std::is_same_v<Rows, JNINativeMethod> && ...), "natives() takes rows");
  return {{rows...}};
}

}  // namespace quor_jni
