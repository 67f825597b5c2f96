#pragma once
// JNI type descriptors made at compile time from the C++ types that stand for Java
// types, so that a class of ours is named once, in its wrapper's kClass, and every
// signature that mentions it is made from there:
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

namespace quor_jni {

/// A descriptor of N characters, NUL-terminated; a structural type, so it can be a
/// template argument and its text lives as long as the program.
template <size_t N>
struct Descriptor {
  char text[N + 1] = {};

  constexpr std::string_view view() const { return {text, N}; }
  constexpr const char* c_str() const { return text; }
};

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
  using detail::literal;
  if constexpr (std::is_same_v<T, void>)
    return literal("V");
  else if constexpr (std::is_same_v<T, jboolean>)
    return literal("Z");
  else if constexpr (std::is_same_v<T, jbyte>)
    return literal("B");
  else if constexpr (std::is_same_v<T, jchar>)
    return literal("C");
  else if constexpr (std::is_same_v<T, jshort>)
    return literal("S");
  else if constexpr (std::is_same_v<T, jint>)
    return literal("I");
  else if constexpr (std::is_same_v<T, jlong>)
    return literal("J");
  else if constexpr (std::is_same_v<T, jfloat>)
    return literal("F");
  else if constexpr (std::is_same_v<T, jdouble>)
    return literal("D");
  else if constexpr (std::is_same_v<T, jstring>)
    return literal("Ljava/lang/String;");
  else if constexpr (std::is_same_v<T, jclass>)
    return literal("Ljava/lang/Class;");
  else if constexpr (std::is_same_v<T, jobject>)
    return literal("Ljava/lang/Object;");
  else if constexpr (std::is_same_v<T, jbooleanArray>)
    return literal("[Z");
  else if constexpr (std::is_same_v<T, jbyteArray>)
    return literal("[B");
  else if constexpr (std::is_same_v<T, jcharArray>)
    return literal("[C");
  else if constexpr (std::is_same_v<T, jshortArray>)
    return literal("[S");
  else if constexpr (std::is_same_v<T, jintArray>)
    return literal("[I");
  else if constexpr (std::is_same_v<T, jlongArray>)
    return literal("[J");
  else if constexpr (std::is_same_v<T, jfloatArray>)
    return literal("[F");
  else if constexpr (std::is_same_v<T, jdoubleArray>)
    return literal("[D");
  else if constexpr (detail::kIsArrayOf<T>)
    return detail::concat(literal("["), make_descriptor<typename detail::array_element<T>::type>());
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

}  // namespace quor_jni
