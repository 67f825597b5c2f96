#pragma once
// JNI type descriptors and the C++ types that stand for Java types: the one table of
// JNI types (kJniType), the descriptors made from it at compile time, so that a class
// is named once, in its kClass, and every signature that mentions it is made from
// there, and the check of a descriptor written out against C++ types:
//
//   descriptor_of<jlong>                 "J"
//   descriptor_of<jstring>               "Ljava/lang/String;"
//   descriptor_of<elf::Binary>           "Lquor/elf/Binary;"       (its kClass)
//   descriptor_of<Owned<Function>>       "Lquor/dwarf/editor/Function;" (its java_type)
//   descriptor_of<ArrayOf<Header::CpuType>> "[Lquor/macho/Header$CpuType;"
//   method_descriptor<Binary(jstring)>   "(Ljava/lang/String;)Lquor/elf/Binary;"
//
// A Java type is a JNI primitive or void, jstring, jclass, jobject or a JNI array
// type; a class with a jni::Class kClass (a wrapper, a JDK class's description); or a
// type that names another through `using java_type = ...` (Owned<W> names W,
// OptionalOf<W> names java.util.Optional, an iterator its Java class).
#include <jni.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace jni {

/// A descriptor of N characters, NUL-terminated; a structural type, so it can be a
/// template argument and its text lives as long as the program.
template <size_t N>
struct Descriptor {
  char text[N + 1] = {};

  constexpr std::string_view view() const { return {text, N}; }
  constexpr const char* c_str() const { return text; }
};

/// What a C++ JNI type stands for in a descriptor: the descriptor, and whether the
/// type passes exactly that Java type or any class or array of references.
struct JniType {
  enum class Passes {
    kNone,               // not a JNI type
    kExactly,            // jint is "I" alone, jstring "Ljava/lang/String;" alone
    kAnyObject,          // jobject: any class but String and Class, which have types
    kAnyReferenceArray,  // jobjectArray: an array of any class or of arrays
  };
  std::string_view descriptor;
  Passes passes = Passes::kNone;
};

/// The one table of JNI types: a row per type; a primitive's row gives its array's too
/// (jint is "I", jintArray "[I").
template <class T>
inline constexpr JniType kJniType{};

#define QUOR_JNI_PRIMITIVE(type, letter)                                         \
  template <>                                                                    \
  inline constexpr JniType kJniType<type> = {letter, JniType::Passes::kExactly}; \
  template <>                                                                    \
  inline constexpr JniType kJniType<type##Array> = {"[" letter, JniType::Passes::kExactly}
QUOR_JNI_PRIMITIVE(jboolean, "Z");
QUOR_JNI_PRIMITIVE(jbyte, "B");
QUOR_JNI_PRIMITIVE(jchar, "C");
QUOR_JNI_PRIMITIVE(jshort, "S");
QUOR_JNI_PRIMITIVE(jint, "I");
QUOR_JNI_PRIMITIVE(jlong, "J");
QUOR_JNI_PRIMITIVE(jfloat, "F");
QUOR_JNI_PRIMITIVE(jdouble, "D");
#undef QUOR_JNI_PRIMITIVE
template <>
inline constexpr JniType kJniType<void>{"V", JniType::Passes::kExactly};
template <>
inline constexpr JniType kJniType<jstring>{"Ljava/lang/String;", JniType::Passes::kExactly};
template <>
inline constexpr JniType kJniType<jclass>{"Ljava/lang/Class;", JniType::Passes::kExactly};
template <>
inline constexpr JniType kJniType<jobject>{"Ljava/lang/Object;", JniType::Passes::kAnyObject};
template <>
inline constexpr JniType kJniType<jobjectArray>{"[Ljava/lang/Object;",
                                                JniType::Passes::kAnyReferenceArray};

/// A Java array of objects of the Java type T: "[" and T's descriptor, passed as a
/// jobjectArray.
template <class T>
struct ArrayOf {};

namespace detail {

template <class T>
struct array_element {};
template <class T>
struct array_element<ArrayOf<T>> {
  using type = T;
};
template <class T>
inline constexpr bool kIsArrayOf = requires {
  typename array_element<T>::type;
};

template <size_t N>
constexpr Descriptor<N - 1> literal(const char (&text)[N]) {
  Descriptor<N - 1> out;
  for (size_t i = 0; i + 1 < N; ++i) out.text[i] = text[i];
  return out;
}
template <size_t N>
constexpr Descriptor<N> literal(std::string_view text) {
  Descriptor<N> out;
  for (size_t i = 0; i < N; ++i) out.text[i] = text[i];
  return out;
}

template <size_t... N>
constexpr Descriptor<(N + ... + 0)> concat(const Descriptor<N>&... parts) {
  Descriptor<(N + ... + 0)> out;
  size_t at = 0;
  ((std::copy_n(parts.text, N, out.text + at), at += N), ...);
  return out;
}

/// "L<name>;" of a class description.
template <const auto& kClass>
constexpr auto class_descriptor() {
  constexpr size_t kLength = std::string_view(kClass.name).size();
  static_assert(kLength > 0, "a class description needs a name");
  Descriptor<kLength + 2> out;
  out.text[0] = 'L';
  for (size_t i = 0; i < kLength; ++i) out.text[i + 1] = kClass.name[i];
  out.text[kLength + 1] = ';';
  return out;
}

template <class T>
constexpr bool kNamesJavaType = requires {
  typename T::java_type;
};
template <class T>
constexpr bool kHasClass = requires {
  T::kClass.name;
};

}  // namespace detail

/// The descriptor of the Java type T stands for.
template <class T>
constexpr auto make_descriptor() {
  if constexpr (kJniType<T>.passes == JniType::Passes::kAnyReferenceArray)
    static_assert(!sizeof(T), "an array of objects is written ArrayOf<its element's Java type>");
  else if constexpr (kJniType<T>.passes != JniType::Passes::kNone)
    return detail::literal<kJniType<T>.descriptor.size()>(kJniType<T>.descriptor);
  else if constexpr (detail::kIsArrayOf<T>)
    return detail::concat(detail::literal("["),
                          make_descriptor<typename detail::array_element<T>::type>());
  else if constexpr (detail::kNamesJavaType<T>)
    return make_descriptor<typename T::java_type>();
  else if constexpr (detail::kHasClass<T>)
    return detail::class_descriptor<T::kClass>();
  else
    static_assert(!sizeof(T), "not a Java type: a JNI type, a class with kClass, or a java_type");
}

template <class T>
inline constexpr auto descriptor_of = make_descriptor<T>();

/// The C++ JNI type a value of the Java type T is passed as: an object of a class of
/// ours is a jobject.
template <class T>
struct jni_type {
  using type = T;
};
template <class T>
struct jni_type<ArrayOf<T>> {
  using type = jobjectArray;
};
template <class T>
requires detail::kNamesJavaType<T>
struct jni_type<T> : jni_type<typename T::java_type> {
};
template <class T>
requires(!detail::kNamesJavaType<T> && detail::kHasClass<T>) struct jni_type<T> {
  using type = jobject;
};
template <class T>
using jni_type_t = typename jni_type<T>::type;

template <class JavaSignature>
struct java_signature;

/// A method's Java types, written as the function type Result(Parameters...).
template <class R, class... P>
struct java_signature<R(P...)> {
  using result = R;
  static constexpr auto descriptor = detail::concat(detail::literal("("), descriptor_of<P>...,
                                                    detail::literal(")"), descriptor_of<R>);
  /// Whether a native function R'(JNIEnv*, receiver, P'...) passes exactly these types.
  template <class CppResult, class... CppParameters>
  static constexpr bool passed_as = std::is_same_v<jni_type_t<R>, CppResult>&&
      std::is_same_v<std::tuple<jni_type_t<P>...>, std::tuple<CppParameters...>>;
};

template <class JavaSignature>
inline constexpr auto method_descriptor = java_signature<JavaSignature>::descriptor;

namespace detail {

// The length of the one field descriptor at the start of `sig` ("I", "[[B",
// "Ljava/lang/String;"), or 0 when none is there.
constexpr size_t field_length(std::string_view sig) {
  size_t at = sig.find_first_not_of('[');
  if (at == std::string_view::npos) return 0;
  if (sig[at] == 'L') {
    const size_t end = sig.find(';', at);
    return end == std::string_view::npos || end == at + 1 ? 0 : end + 1;
  }
  return std::string_view("ZBCSIJFD").find(sig[at]) == std::string_view::npos ? 0 : at + 1;
}

// Whether the descriptor `java` (one field descriptor, or "V") is passed as the C++
// JNI type T, by T's row of the type table.
template <class T>
constexpr bool passes_as(std::string_view java) {
  constexpr JniType kType = kJniType<T>;
  switch (kType.passes) {
    case JniType::Passes::kExactly: return java == kType.descriptor;
    case JniType::Passes::kAnyObject:
      return java.front() == 'L' && java != kJniType<jstring>.descriptor &&
             java != kJniType<jclass>.descriptor;
    case JniType::Passes::kAnyReferenceArray:
      return java.size() > 1 && java[0] == '[' && (java[1] == 'L' || java[1] == '[');
    case JniType::Passes::kNone: break;
  }
  return false;
}

// Takes the next field descriptor off the front of `sig`, and whether T passes it.
template <class T>
constexpr bool next_passes_as(std::string_view& sig) {
  const size_t length = field_length(sig);
  if (length == 0) return false;
  const std::string_view java = sig.substr(0, length);
  sig.remove_prefix(length);
  return passes_as<T>(java);
}

}  // namespace detail

/// Whether `sig` is "(" parameters ")" result, each passed as its C++ JNI type of
/// Args and R (by the type table: jobject for any class but String and Class).
template <class R, class... Args>
constexpr bool signature_matches(std::string_view sig) {
  if (sig.empty() || sig.front() != '(') return false;
  sig.remove_prefix(1);
  if (!(detail::next_passes_as<Args>(sig) && ...)) return false;
  if (sig.empty() || sig.front() != ')') return false;
  sig.remove_prefix(1);
  if constexpr (std::is_void_v<R>) {
    return sig == "V";
  } else {
    return detail::next_passes_as<R>(sig) && sig.empty();
  }
}

}  // namespace jni
