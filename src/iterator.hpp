#pragma once
// Java iterators over a list that a QUOR object owns (an ELF binary's relocations, a
// fat file's binaries...). The iterator object's own `impl` points at a copy of
// QUOR's ref_iterator over the list: a position and an index, nothing owned. Its
// `owner` (where our Java side has one) is the Java object whose library object
// holds the list; each element's is the iterator (see Lenders in handle.hpp).
#include <jni.h>

#include <utility>

#include "handle.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni {

/// The wrapper of the Java iterator class kIteratorClass describes (a constructor and
/// field of wrapper_class.hpp) over a Range: its natives and the objects it makes.
/// Each element becomes a new ElementWrapper object borrowing it (see wrap_borrowed:
/// ElementWrapper::wrap may choose the Java class, or give null for an element no
/// Java class fits).
template <const auto& kIteratorClass, class Range, class ElementWrapper>
class Iterator {
  /// A state is a position in a list it does not own, freed with its handle.
  static void owns_nothing(Range&) {}

  static JNIEnv* env() { return jni::JniEnv::GetEnv(); }

  /// The iterator's position; null for a null or destroyed iterator (the latter
  /// reported once, see destroyed_use.hpp).
  static Range* position(JNIEnv* env, jobject self) {
    Range* state = read_handle<Range, kClass, kImplName>(env, self);
    if (state == nullptr && self != nullptr) report_destroyed_use<kClass>(env);
    return state;
  }

 public:
  static constexpr const auto& kClass = kIteratorClass;

  /// A new iterator object over `range`, before its first element, keeping `lender`
  /// (what holds the list) reachable.
  static jobject create(Range range, const Lender& lender) {
    Range* state = cleanup::new_handle<Range, &owns_nothing>(std::move(range));
    jobject iterator = new_object_with_handle<kClass>(state);
    if (iterator != nullptr) keep_owner<kClass>(env(), iterator, lender);
    return iterator;
  }

  static jboolean jni_has_next(JNIEnv* env, jobject self) {
    Range* state = position(env, self);
    return state && state->distance() < state->size() ? JNI_TRUE : JNI_FALSE;
  }

  /// The next element, then advances; null (without advancing) when none is left.
  static jobject jni_next(JNIEnv* env, jobject self) {
    Range* state = position(env, self);
    if (state == nullptr || state->distance() >= state->size()) return nullptr;
    auto& element = (*state)[state->distance()];
    ++*state;
    return wrap_borrowed<ElementWrapper>(element, Lender(self));
  }

  /// Frees the iteration state; the list and its elements are untouched.
  static void jni_destroy(JNIEnv* env, jobject self) {
    destroy_handle<Range, kClass, kImplName>(env, self);
  }

  /// hasNext, next (an ElementWrapper) and destroy.
  static inline const auto NATIVE_METHODS =
      natives(native<"hasNext", &jni_has_next>(), native<"next", &jni_next, ElementWrapper()>(),
              native<"destroy", &jni_destroy>());
};

}  // namespace quor_jni
