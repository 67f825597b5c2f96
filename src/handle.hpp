#pragma once
// Native handles: what a Java object's `long impl` points at.
//
// Three ownership models, one per holder kind:
//   canbe_unique<T>     owned (flag 1: the handle deletes T) or borrowed (T belongs
//                       to another QUOR object and lives only while that owner does);
//   std::unique_ptr<T>  always owned;
//   T*                  always borrowed.
// An owned object's handle is allocated, with the header that tracks it
// (tracked_handle.hpp), when native code creates the Java object. destroy() releases
// what it owns, frees it and clears `impl`; for an object never destroyed the cleaner
// thread does, once the object is unreachable: exactly once.
//
// A borrowed object has no handle: its `impl` is the address of the library object
// with the low bit set (borrowed_impl), and its Java `owner` field holds the object it
// was reached through, which so stays reachable while the borrower is. Nothing native
// is allocated for it, so a borrower never destroyed leaves nothing behind and needs
// no tracker: a walk over thousands of entries makes only Java objects.
//
// JNI<Wrapper, Holder, "impl"> reads, creates and destroys the handles of a family
// of Java classes that share one `impl` field, declared by Wrapper's Java class:
// all binaries share quor/generic/Binary's, for example.
#include <jni.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/string_literal.hpp"
#include "jni/thread_guard.hpp"
#include "logging/log.hpp"
#include "tracked_handle.hpp"

namespace quor_jni {

template <class T>
struct canbe_unique {
  T* ptr = nullptr;
  uint8_t owning = 0;
};

/// The `impl` of a Java object that borrows `object`: its address, tagged in its low
/// bit, which no handle's address has (handles are 16-byte aligned).
template <class T>
jlong borrowed_impl(T* object) {
  static_assert(alignof(T) > 1, "the tag needs the low bit of the address free");
  return static_cast<jlong>(reinterpret_cast<uintptr_t>(object) | 1);
}

/// The field of a Java class whose objects may borrow: what each was reached through.
inline constexpr jni::Field kOwnerField{"owner", "Ljava/lang/Object;"};

/// Whether `impl` is that of a borrowed object (no handle behind it).
inline bool is_borrowed_impl(jlong impl) { return (impl & 1) != 0; }

/// The library object a borrowed object's `impl` points at.
template <class T>
T* borrowed_object(jlong impl) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(impl) & ~uintptr_t{1});
}

template <class Holder>
struct holder_traits;

namespace detail {
/// Whether a handle of T may own, and so delete, a U: only through T's virtual
/// destructor, unless U is T itself. Deleting a derived object through a base
/// without one runs the wrong destructor and frees with the wrong size.
template <class T, class U>
inline constexpr bool kCanOwnAs = std::is_destructible_v<T> &&
                                  (std::is_same_v<T, U> || std::has_virtual_destructor_v<T>);
}  // namespace detail

template <class T>
struct holder_traits<canbe_unique<T>> {
  using element_type = T;
  static constexpr bool kOwns = true;
  static constexpr bool kBorrows = true;
  static T* get(const canbe_unique<T>& h) { return h.ptr; }
  template <class U>
  static canbe_unique<T>* make(std::unique_ptr<U>&& owned) {
    static_assert(detail::kCanOwnAs<T, U>,
                  "an owning handle deletes through T: T needs a virtual destructor to own a U");
    if (!owned) return nullptr;
    return cleanup::new_handle<canbe_unique<T>, &release_contents>(owned.release(), uint8_t{1});
  }
  static void release_contents(canbe_unique<T>& h) {
    // Records that QUOR keeps by value and does not let others destroy (PE exception
    // entries) are only ever borrowed: no handle can own one.
    if constexpr (std::is_destructible_v<T>) {
      if (h.owning && h.ptr) delete h.ptr;  // virtual destructor: the concrete kind's runs
    }
    h.ptr = nullptr;
  }
};

template <class T>
struct holder_traits<std::unique_ptr<T>> {
  using element_type = T;
  static constexpr bool kOwns = true;
  static constexpr bool kBorrows = false;
  static T* get(const std::unique_ptr<T>& h) { return h.get(); }
  template <class U>
  static std::unique_ptr<T>* make(std::unique_ptr<U>&& owned) {
    static_assert(detail::kCanOwnAs<T, U>,
                  "an owning handle deletes through T: T needs a virtual destructor to own a U");
    if (!owned) return nullptr;
    return cleanup::new_handle<std::unique_ptr<T>, &release_contents>(std::move(owned));
  }
  static void release_contents(std::unique_ptr<T>& h) { h.reset(); }
};

/// Always borrowed, so never a handle: `impl` is the tagged address alone.
template <class T>
struct holder_traits<T*> {
  using element_type = T;
  static constexpr bool kOwns = false;
  static constexpr bool kBorrows = true;
};

/// A new object of kClass through its constructor "(J)V" with `handle` (one of
/// cleanup::new_handle, or null), or null with the JVM's exception pending. Its
/// constructor claims the handle with its tracker (tracked_handle.hpp); a `borrowed`
/// one keeps the current receiver, its owner, reachable. On null the handle is freed.
template <const auto& kClass>
jobject new_object_with_handle(void* handle, bool borrowed) {
  jclass cls = jni::ClassRef<kClass>();
  jmethodID init = cls ? jni::ConstructorId<kClass>() : nullptr;
  jobject result = nullptr;
  if (init != nullptr) {
    cleanup::track(handle, kClass.name, borrowed ? cleanup::current_receiver() : nullptr);
    result = jni::JniEnv::GetEnv()->NewObject(
        cls, init, static_cast<jlong>(reinterpret_cast<uintptr_t>(handle)));
  }
  cleanup::settle(handle, result != nullptr);
  return result;
}

/// A new object of kClass over no handle (a record the Java object holds itself).
template <const auto& kClass>
jobject new_object_without_handle() {
  return new_object_with_handle<kClass>(nullptr, false);
}

/// A new object of kClass through its constructor "(J)V" with the borrowed_impl
/// `impl`, its `owner` field (declared by kOwnerClass) set to the current receiver;
/// or null with the JVM's exception pending.
template <const auto& kClass, const auto& kOwnerClass>
jobject new_borrowing_object(jlong impl) {
  jclass cls = jni::ClassRef<kClass>();
  jmethodID init = cls ? jni::ConstructorId<kClass>() : nullptr;
  jfieldID owner = init ? jni::FieldId<kOwnerClass, "owner">() : nullptr;
  if (owner == nullptr) return nullptr;
  JNIEnv* env = jni::JniEnv::GetEnv();
  jobject result = env->NewObject(cls, init, impl);
  if (result != nullptr) env->SetObjectField(result, owner, cleanup::current_receiver());
  return result;
}

/// The `long` field kField of kClass through `env`, the calling thread's environment;
/// 0 for a null object.
template <const auto& kClass, jni::metaprogramming::StringLiteral kField>
[[gnu::always_inline]] inline jlong read_impl(JNIEnv* env, jobject object) {
  if (object == nullptr) return 0;
  jfieldID field = jni::FieldId<kClass, kField>();
  if (field == nullptr) return 0;
  return env->GetLongField(object, field);
}

/// read_impl() as a pointer to a handle.
template <class Holder, const auto& kClass, jni::metaprogramming::StringLiteral kField>
[[gnu::always_inline]] inline Holder* read_handle(JNIEnv* env, jobject object) {
  return reinterpret_cast<Holder*>(static_cast<uintptr_t>(read_impl<kClass, kField>(env, object)));
}

/// read_handle() through the environment the thread guard recorded.
template <class Holder, const auto& kClass, jni::metaprogramming::StringLiteral kField>
Holder* read_handle(jobject object) {
  return read_handle<Holder, kClass, kField>(jni::JniEnv::GetEnv(), object);
}

namespace detail {
/// Held by every destroy while it reads and clears `impl`: of several threads
/// destroying one object at once, exactly one takes the handle, and only it frees
/// it. One mutex for the process: destroy is rare, and one lock covers every class.
inline std::mutex destroy_mutex;
}  // namespace detail

/// Logs "Destroying: <name>", takes the handle out of kField (leaving 0) and releases
/// what it owns, outside the lock (tracked_handle.hpp); a borrowed object's `impl` is
/// only cleared. Idempotent, also under concurrency. `env` is the calling thread's
/// environment.
template <class Holder, const auto& kClass, jni::metaprogramming::StringLiteral kField>
void destroy_handle(JNIEnv* env, jobject object) {
  logging::debug("Destroying: {}", kClass.name);
  if (object == nullptr) return;
  jfieldID field = jni::FieldId<kClass, kField>();
  if (field == nullptr) return;
  jlong impl = env->GetLongField(object, field);
  if (impl == 0) return;  // destroyed already
  // A borrowed object has nothing of its own to free, so nothing for threads that
  // destroy it at once to agree on: clearing `impl` is all.
  if (is_borrowed_impl(impl)) return env->SetLongField(object, field, 0);
  {
    std::lock_guard<std::mutex> lock(detail::destroy_mutex);
    impl = env->GetLongField(object, field);
    env->SetLongField(object, field, 0);
  }
  if (impl != 0) cleanup::destroyed(env, reinterpret_cast<Holder*>(static_cast<uintptr_t>(impl)));
}

template <class Wrapper, class Holder, jni::metaprogramming::StringLiteral kField>
class JNI {
  using traits = holder_traits<Holder>;

 public:
  using element_type = typename traits::element_type;

  /// The object's handle; null for a null, destroyed or borrowed object (which has
  /// none: object() reads any of them).
  static Holder* from_jni(jobject object) {
    const jlong impl = read_impl<Wrapper::kClass, kField>(jni::JniEnv::GetEnv(), object);
    return is_borrowed_impl(impl) ? nullptr
                                  : reinterpret_cast<Holder*>(static_cast<uintptr_t>(impl));
  }

  /// The QUOR object behind `object`, or null; `env` is the calling thread's
  /// environment (a native's own argument), or it is found again.
  static element_type* object(JNIEnv* env, jobject object) {
    const jlong impl = read_impl<Wrapper::kClass, kField>(env, object);
    if constexpr (traits::kBorrows) {
      if (is_borrowed_impl(impl)) return borrowed_object<element_type>(impl);
    }
    if constexpr (traits::kOwns) {
      Holder* handle = reinterpret_cast<Holder*>(static_cast<uintptr_t>(impl));
      return handle ? traits::get(*handle) : nullptr;
    } else {
      return nullptr;  // null or destroyed
    }
  }
  static element_type* object(jobject object) { return JNI::object(jni::JniEnv::GetEnv(), object); }

  /// A new ResultWrapper object whose handle owns `source` (a std::unique_ptr), or
  /// that borrows it (a reference: no handle, see borrowed_impl); null for an empty
  /// pointer.
  template <class ResultWrapper, class Arg>
  static jobject create(Arg&& source) {
    if constexpr (std::is_lvalue_reference_v<Arg>) {
      static_assert(traits::kBorrows, "this family's objects only own");
      element_type* object = &source;  // the base's address, which object() returns
      return new_borrowing_object<ResultWrapper::kClass, Wrapper::kClass>(borrowed_impl(object));
    } else {
      static_assert(traits::kOwns, "this family's objects only borrow");
      Holder* handle = traits::make(std::move(source));
      if (handle == nullptr) return nullptr;
      return new_object_with_handle<ResultWrapper::kClass>(handle, false);
    }
  }

  /// Releases what the object's handle owns and clears `impl`.
  static void destroy(JNIEnv* env, jobject object) {
    destroy_handle<Holder, Wrapper::kClass, kField>(env, object);
  }

  /// The `destroy()` native of every class of the family.
  static void jni_destroy(JNIEnv* env, jobject self) { destroy(env, self); }
};

/// A new Java object of W over a library object it borrows, through W::wrap(T&) when
/// W chooses the Java class by the object's kind, else through W's handle family.
/// The Java side only reads through it, so a const object is taken as well.
template <class W, class T>
jobject wrap_borrowed(T& object) {
  auto& borrowed = const_cast<std::remove_const_t<T>&>(object);
  if constexpr (requires { W::wrap(borrowed); })
    return W::wrap(borrowed);
  else
    return W::Handle::template create<W>(borrowed);
}

}  // namespace quor_jni
