#pragma once
// One-line natives for what is a single library call on the wrapped object:
//
// clang-format off
//   static constexpr auto jni_get_size = getter<Family, &QUOR::PE::LoadConfiguration::size, jint>;
//   static constexpr auto jni_get_guard_flags =
//       getter<Family, &QUOR::PE::LoadConfiguration::guard_flags, java::util::OptionalInt>;
//   static constexpr auto jni_set_address = setter<Function, &QUOR::dwarf::editor::Function::set_address>;
//   static constexpr auto jni_create_function =
//       query<Family, &QUOR::dwarf::editor::CompilationUnit::create_function, Owned<Function>>;
// clang-format on
//
// Each is a TypedNative: one instantiation of the templates below, which hold once for
// all natives what they share (reading the receiver's handle, the default for a null
// or destroyed receiver and for a null argument, the conversions between Java and C++
// values), with the Java types of its result and parameters, from which its row in
// NATIVE_METHODS makes the descriptor: native<"getSize", jni_get_size>().
//
// Results (the third argument of getter and query):
//   jboolean, jbyte, jshort, jint, jlong   the value's bits as C++ converts them: the
//                                          same width passes unchanged, an unsigned
//                                          value widens with zeros, a wider one keeps
//                                          its low bits;
//   java::util::OptionalLong, OptionalInt  of a std::optional or QUOR::result, empty
//                                          when it holds nothing;
//   OptionalOf<W>                          java.util.Optional of a new W borrowing the
//                                          object, empty for a null pointer or an
//                                          empty std::optional;
//   Borrowed<W>, Owned<W>                  a new W borrowing the object a reference or
//                                          pointer names, or owning the one a
//                                          std::unique_ptr hands over; null for none;
//   an Iterator<...>                       a new iterator object over the range.
// W makes its objects through W::wrap(T&) when it has one (a wrapper choosing the Java
// class by the object's kind), else through its family W::Family. A setter
// returns its receiver, an object of the wrapper W it is given.
//
// Arguments follow the C++ parameter: an integer of 1, 2, 4 or 8 bytes takes the Java
// integer of that width, bool a boolean, std::string a String (null: nothing is
// called), an enumeration a constant of the Java enum java_enum<E> names, by ordinal
// (null: nothing is called). Other parameter types get a java_argument specialization
// next to their wrapper, naming their Java type as `in_java`.
#include <jni.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "handle.hpp"
#include "iterator.hpp"
#include "java/enum.hpp"
#include "java/enum_constant.hpp"
#include "java/optional.hpp"
#include "java/string.hpp"
#include "jni/local_ref.hpp"
#include "jni/thread_guard.hpp"
#include "native_method.hpp"

namespace quor_jni {

// ---------------------------------------------------------------------------
// Member pointers: the class they belong to, their result and parameters.

namespace detail {

template <class M>
struct member;

template <class C, class R, class... P>
struct member<R (C::*)(P...)> {
  using object = C;
  using result = R;
  using parameters = std::tuple<P...>;
};
template <class C, class R, class... P>
struct member<R (C::*)(P...) const> : member<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct member<R (C::*)(P...) noexcept> : member<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct member<R (C::*)(P...) const noexcept> : member<R (C::*)(P...)> {};

/// The QUOR object behind `self` as the class that declares kMember; the Java class
/// of the receiver guarantees the downcast.
template <class Family, auto kMember>
auto* receiver(JNIEnv* env, jobject self) {
  using Object = typename member<decltype(kMember)>::object;
  return static_cast<Object*>(Family::object(env, self));
}

template <class T>
constexpr bool kIsJavaPrimitive =
    std::is_same_v<T, jboolean> || std::is_same_v<T, jbyte> || std::is_same_v<T, jchar> ||
    std::is_same_v<T, jshort> || std::is_same_v<T, jint> || std::is_same_v<T, jlong>;

/// The address of what a reference, pointer, smart pointer or std::optional holds.
template <class T>
auto* address_of(T&& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_pointer_v<V>) {
    return value;
  } else if constexpr (requires { value.get(); }) {
    return value.get();
  } else if constexpr (requires { value.has_value(); }) {
    return value.has_value() ? &*value : nullptr;
  } else {
    return &value;
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Results.

template <class J>
struct java_result;

template <class J>
requires detail::kIsJavaPrimitive<J>
struct java_result<J> {
  using type = J;
  static J absent() { return J{}; }
  template <class T>
  static J from(const T& value) {
    if constexpr (std::is_same_v<J, jboolean>)
      return value ? JNI_TRUE : JNI_FALSE;
    else if constexpr (std::is_enum_v<T>)
      return static_cast<J>(static_cast<std::underlying_type_t<T>>(value));
    else
      return static_cast<J>(value);
  }
};

/// getter<Family, &Q::kind, EnumConstant<E, "...">>: the constant of the value's name.
template <class E, jni::metaprogramming::StringLiteral kName>
struct java_result<java::lang::EnumConstant<E, kName>> {
  using type = jobject;
  static jobject absent() { return nullptr; }
  static jobject from(JNIEnv* env, E value) {
    return java::lang::EnumConstant<E, kName>::from(env, value);
  }
};

template <>
struct java_result<java::util::OptionalLong> {
  using type = jobject;
  static jobject absent() { return java::util::OptionalLong::empty(); }
  template <class T>
  static jobject from(const T& value) {
    return value.has_value() ? java::util::OptionalLong::of(static_cast<long long>(*value))
                             : absent();
  }
};

template <>
struct java_result<java::util::OptionalInt> {
  using type = jobject;
  static jobject absent() { return java::util::OptionalInt::empty(); }
  template <class T>
  static jobject from(const T& value) {
    return value.has_value() ? java::util::OptionalInt::of(static_cast<int>(*value)) : absent();
  }
};

template <class W>
struct OptionalOf {
  using java_type = java::util::OptionalClass;

  /// Optional.of(a new W over *value, keeping `lender` reachable); Optional.empty()
  /// when value is null or no Java class fits it; null when the JVM fails (its
  /// exception pending).
  template <class T>
  static jobject of_borrowed(T* value, const Lender& lender) {
    if (value == nullptr) return java::util::OptionalClass::empty();
    jni::LocalRef<jobject> object(wrap_borrowed<W>(*value, lender));
    if (!object) {
      return jni::JniEnv::GetEnv()->ExceptionCheck() ? nullptr : java::util::OptionalClass::empty();
    }
    return java::util::OptionalClass::of(object.get());
  }
};
template <class W>
struct Borrowed {
  using java_type = W;
};
template <class W>
struct Owned {
  using java_type = W;
};

// The results above that a native lends memory of its receiver to take, beside the
// value, the Lender that what they make keeps reachable.

template <class W>
struct java_result<OptionalOf<W>> {
  using type = jobject;
  static jobject absent() { return java::util::OptionalClass::empty(); }
  template <class T>
  static jobject from(T&& value, const Lender& lender) {
    return OptionalOf<W>::of_borrowed(detail::address_of(value), lender);
  }
};

template <class W>
struct java_result<Borrowed<W>> {
  using type = jobject;
  static jobject absent() { return nullptr; }
  template <class T>
  static jobject from(T&& value, const Lender& lender) {
    auto* object = detail::address_of(value);
    return object ? wrap_borrowed<W>(*object, lender) : nullptr;
  }
};

template <class W>
struct java_result<Owned<W>> {
  using type = jobject;
  static jobject absent() { return nullptr; }
  template <class T>
  static jobject from(std::unique_ptr<T>&& owned) {
    return W::Family::template create<W>(std::move(owned));
  }
};

/// A new iterator object (of an Iterator<...>) over the range returned.
template <const auto& kIteratorClass, class Range, class ElementWrapper>
struct java_result<Iterator<kIteratorClass, Range, ElementWrapper>> {
  using type = jobject;
  static jobject absent() { return nullptr; }
  static jobject from(Range range, const Lender& lender) {
    return Iterator<kIteratorClass, Range, ElementWrapper>::create(std::move(range), lender);
  }
};

// ---------------------------------------------------------------------------
// Arguments.

template <class P>
struct java_argument;

template <class P>
requires std::is_integral_v<P>
struct java_argument<P> {
  // clang-format off
  using type = std::conditional_t<std::is_same_v<P, bool>, jboolean,
               std::conditional_t<sizeof(P) == 1, jbyte,
               std::conditional_t<sizeof(P) == 2, jshort,
               std::conditional_t<sizeof(P) == 4, jint, jlong>>>>;
  // clang-format on
  using in_java = type;
  static std::optional<P> from(JNIEnv*, type value) {
    if constexpr (std::is_same_v<P, bool>)
      return value != JNI_FALSE;
    else
      return static_cast<P>(value);
  }
};

template <>
struct java_argument<std::string> {
  using type = jstring;
  using in_java = jstring;
  static std::optional<std::string> from(JNIEnv* env, jstring value) {
    return java::lang::to_native_string(env, value);
  }
};

/// The Java enum class (a type with its kClass) that stands for the library enum E;
/// specialized next to the wrapper that takes E.
template <class E>
struct java_enum;

template <class E>
requires std::is_enum_v<E>
struct java_argument<E> {
  using type = jobject;
  using in_java = typename java_enum<E>::type;
  static std::optional<E> from(JNIEnv*, jobject constant) {
    auto ordinal = java::lang::Enum<E>::ordinal(constant);
    if (!ordinal) return std::nullopt;
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(*ordinal));
  }
};

namespace detail {

template <class P>
using argument = java_argument<std::remove_cvref_t<P>>;

/// Calls f(converted arguments...) when every argument converts, else `absent()`.
/// The arguments convert in order and the first that fails stops the others: it may
/// leave a Java exception pending, and no JNI call may follow it.
template <class... P, class F, class Absent>
auto with_arguments(JNIEnv* env, std::tuple<P...>*, F&& f, Absent&& absent,
                    typename argument<P>::type... args) {
  std::tuple<decltype(argument<P>::from(env, args))...> converted;
  bool complete = true;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((complete = complete && (std::get<I>(converted) = argument<P>::from(env, args)).has_value()),
     ...);
  }
  (std::index_sequence_for<P...>{});
  if (!complete) return absent();
  return std::apply([&](auto&... a) { return f(*a...); }, converted);
}

/// Result::from(value), Result::from(value, lender) for a result that borrows from
/// `self` (of that family), or Result::from(env, value) for a result made
/// through the calling thread's environment.
template <class Result, class Family, class T>
typename Result::type to_result(JNIEnv* env, jobject self, T&& value) {
  if constexpr (requires { Result::from(std::forward<T>(value), Lender()); })
    return Result::from(std::forward<T>(value), Family::lender(env, self));
  else if constexpr (requires { Result::from(env, std::forward<T>(value)); })
    return Result::from(env, std::forward<T>(value));
  else
    return Result::from(std::forward<T>(value));
}

template <class Family, auto kMethod, class J, class Parameters>
struct Query;

template <class Family, auto kMethod, class J, class... P>
struct Query<Family, kMethod, J, std::tuple<P...>> {
  using Result = java_result<J>;
  static typename Result::type call(JNIEnv* env, jobject self, typename argument<P>::type... args) {
    auto* object = receiver<Family, kMethod>(env, self);
    if (object == nullptr) return Result::absent();
    return with_arguments(
        env, static_cast<std::tuple<P...>*>(nullptr),
        [object, env, self](auto&... a) -> typename Result::type {
          return to_result<Result, Family>(env, self, ((*object).*kMethod)(a...));
        },
        [] { return Result::absent(); }, args...);
  }
};

template <class Family, auto kMethod, class Parameters>
struct Setter;

template <class Family, auto kMethod, class... P>
struct Setter<Family, kMethod, std::tuple<P...>> {
  static jobject call(JNIEnv* env, jobject self, typename argument<P>::type... args) {
    auto* object = receiver<Family, kMethod>(env, self);
    if (object == nullptr) return self;
    return with_arguments(
        env, static_cast<std::tuple<P...>*>(nullptr),
        [object, self](auto&... a) {
          ((*object).*kMethod)(a...);
          return self;
        },
        [self] { return self; }, args...);
  }
};

template <auto kMethod>
using parameters_of = typename member<decltype(kMethod)>::parameters;

/// The Java signature of a native returning R and taking the Java forms of P...
template <class R, class Parameters>
struct java_signature_of;
template <class R, class... P>
struct java_signature_of<R, std::tuple<P...>> {
  using type = R(typename argument<P>::in_java...);
};

template <class Family, auto kMethod, class J>
using QueryOf = Query<Family, kMethod, J, parameters_of<kMethod>>;

}  // namespace detail

/// A native calling kMethod with the Java arguments and returning its result as J.
template <class Family, auto kMethod, class J>
inline constexpr TypedNative<
    &detail::QueryOf<Family, kMethod, J>::call,
    typename detail::java_signature_of<J, detail::parameters_of<kMethod>>::type>
    query{};

/// A native reading kAccessor (no arguments) as J.
template <class Family, auto kAccessor, class J>
requires(std::tuple_size_v<detail::parameters_of<kAccessor>> ==
         0) inline constexpr auto getter = query<Family, kAccessor, J>;

/// A native of the wrapper W calling kMethod with the Java arguments and returning
/// its receiver.
template <class W, auto kMethod>
inline constexpr TypedNative<
    &detail::Setter<typename W::Family, kMethod, detail::parameters_of<kMethod>>::call,
    typename detail::java_signature_of<W, detail::parameters_of<kMethod>>::type>
    setter{};

}  // namespace quor_jni
