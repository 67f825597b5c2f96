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

namespace quor_jni {

/// Each element becomes a new ElementWrapper object borrowing it (see wrap_borrowed:
/// ElementWrapper::wrap may choose the Java class, or give null for an element no
/// Java class fits).
template <class IteratorWrapper, class Range, class ElementWrapper,
          jni::metaprogramming::StringLiteral kField>
class Iterator {
  /// A state is a position in a list it does not own, freed with its handle.
  static void owns_nothing(Range&) {}

 static JNIEnv* env() { return jni::JniEnv::GetEnv(); }

  /// The iterator's position; null for a null or destroyed iterator (the latter
  /// reported once, see destroyed_use.hpp).
  static Range* position(JNIEnv* env, jobject self) {
    Range* state = read_handle<Range, IteratorWrapper::kClass, kField>(env, self);
    if (state == nullptr && self != nullptr) report_destroyed_use<IteratorWrapper::kClass>(env);
    return state;
  }

 public:
  /// A result of this type is an object of the iterator's Java class.
  using java_type = IteratorWrapper;

  /// A new iterator object over `range`, before its first element, keeping `lender`
  /// (what holds the list) reachable.
  static jobject create(Range range, const Lender& lender) {
    Range* state = cleanup::new_handle<Range, &owns_nothing>(std::move(range));
    jobject iterator = new_object_with_handle<IteratorWrapper::kClass>(state);
    if (iterator != nullptr) keep_owner<IteratorWrapper::kClass>(env(), iterator, lender);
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
    destroy_handle<Range, IteratorWrapper::kClass, kField>(env, self);
  }

  /// The NATIVE_METHODS of the iterator's Java class: hasNext, next (an
  /// ElementWrapper) and destroy.
  static auto table() {
    return natives(native<"hasNext", &jni_has_next>(),
                   native<"next", &jni_next, ElementWrapper()>(),
                   native<"destroy", &jni_destroy>());
  }
};

}  // namespace quor_jni
