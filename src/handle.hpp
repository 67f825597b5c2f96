#pragma once
// Native handles: what a Java object's `long impl` points at, and who frees what.
//
// Owned objects. What a parser or a factory returns is owned by the Java object made
// for it: its `impl` is the address of a handle (a canbe_unique<T> with its flag set,
// or a std::unique_ptr<T>), allocated with a header in front of it
// (cleanup/tracked_handle.hpp). destroy() clears `impl` and frees the handle and the
// library object.
//
// Borrowed objects. What is reached through another library object (a relocation of
// a binary, a load configuration, a header, the binaries of a fat file, ...) lives in
// that owner's memory. Its Java object has no handle: `impl` is the library object's
// address with the low bit set (borrowed_impl; handles are 16-byte aligned). Nothing
// native is allocated for it, so a borrower never destroyed leaves nothing behind;
// its destroy() only clears `impl`.
//
// Iterators own their position (a handle over a copy of QUOR's range iterator) and
// borrow the list they walk, like any borrower.
//
// Lenders. Where our Java side has them, a borrower's and an iterator's `owner` field
// (owner_field.hpp) holds the object it was reached through, and is never cleared:
// so each keeps reachable, through every chain, the owned object whose library
// object holds its memory (an element, its iterator and so its binary; a code
// integrity record, its load configuration and so its PE binary). And where our
// Java side has its safety net (quor.internal.Cleanup), an owned object's handle is
// followed by a tracker: a handle never destroyed is freed once its Java object is
// unreachable, and a handle whose library object was lent is freed then too, not at
// its destroy(). So no sequence of calls reads freed memory: a borrower used after its
// owner's destroy() reads what it read before, and any object used after its own
// destroy() answers its default (0, false, null, an empty optional, an iterator at its
// end), with one warning per class. A Java side with neither has the plain model:
// release is explicit, nothing keeps an owner alive, and destroy() frees at once.
//
// JNI<Wrapper, Holder, kImplName> reads, creates and destroys the handles of a family
// of Java classes that share one `impl` field, declared by Wrapper's Java class:
// all binaries share quor/generic/Binary's, for example. Each wrapper names the
// instance that serves it `Family` (generic::Binary::Family, ...). "Handle" means
// only the heap record that `impl` points at.
#include <jni.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "cleanup/tracked_handle.hpp"
#include "destroyed_use.hpp"
#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/string_literal.hpp"
#include "jni/thread_guard.hpp"
#include "logging/log.hpp"
#include "owner_field.hpp"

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

/// Whether `impl` is that of a borrowed object (no handle behind it).
inline bool is_borrowed_impl(jlong impl) { return (impl & 1) != 0; }

/// The library object a borrowed object's `impl` points at.
template <class T>
T* borrowed_object(jlong impl) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(impl) & ~uintptr_t{1});
}

/// The Java object a native lends memory of: what each borrower it makes keeps
/// reachable through its `owner` field (see Lenders above). That is the native's
/// receiver: an owning object, or a borrower or an iterator whose own `owner` leads
/// on to one (an `owner` is never cleared). Null where the Java side keeps no owners.
class Lender {
 public:
  /// No owner to keep.
  Lender() = default;
  /// `owner`, and its handle when it owns the library object lent (null for a
  /// borrowed owner, whose own owner was marked when it was made).
  explicit Lender(jobject owner, void* handle = nullptr) : owner_(owner), handle_(handle) {}
  jobject get() const { return owner_; }

  /// Marks the owner's handle lent, once a borrower or an iterator was made: not
  /// before, as a getter that finds nothing (an empty optional) lends nothing, and
  /// its owner's destroy() still frees at once.
  void lent() const {
    if (handle_ != nullptr) cleanup::lend(handle_);
  }

 private:
  jobject owner_ = nullptr;
  void* handle_ = nullptr;
};

/// Makes `lender` what `object` (of kClass, which declares `owner`), a borrower or an
/// iterator just made over its memory, keeps reachable.
template <const auto& kClass>
void keep_owner(JNIEnv* env, jobject object, const Lender& lender) {
  lender.lent();
  if (lender.get() == nullptr) return;
  jfieldID field = owner_field<kClass>(env);
  if (field != nullptr) env->SetObjectField(object, field, lender.get());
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
/// constructor may claim the handle for its tracker; on null the handle is freed.
template <const auto& kClass>
jobject new_object_with_handle(void* handle) {
  jclass cls = jni::ClassRef<kClass>();
  jmethodID init = cls ? jni::ConstructorId<kClass>() : nullptr;
  jobject result = nullptr;
  if (init != nullptr) {
    cleanup::offer(handle, kClass.name);
    result = jni::JniEnv::GetEnv()->NewObject(
        cls, init, static_cast<jlong>(reinterpret_cast<uintptr_t>(handle)));
  }
  cleanup::end_offer(handle, result != nullptr);
  return result;
}

/// A new object of kClass over no handle (a record the Java object holds itself).
template <const auto& kClass>
jobject new_object_without_handle() {
  return new_object_with_handle<kClass>(nullptr);
}

/// A new object of kClass through its constructor "(J)V" with the borrowed_impl
/// `impl`, keeping `lender` reachable through its `owner` field (declared by
/// kOwnerClass); or null with the JVM's exception pending.
template <const auto& kClass, const auto& kOwnerClass>
jobject new_borrowing_object(jlong impl, const Lender& lender) {
  jclass cls = jni::ClassRef<kClass>();
  jmethodID init = cls ? jni::ConstructorId<kClass>() : nullptr;
  if (init == nullptr) return nullptr;
  JNIEnv* env = jni::JniEnv::GetEnv();
  jobject result = env->NewObject(cls, init, impl);
  if (result != nullptr) keep_owner<kOwnerClass>(env, result, lender);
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

namespace detail {
/// Held by destroy() while it reads and clears `impl`: of several threads destroying
/// one object at once, exactly one takes the handle, and only it frees it. Striped by
/// the handle's address, so that destroys of different objects seldom meet.
std::mutex& destroy_lock(jlong impl);
}  // namespace detail

/// Logs "Destroying: <name>", takes the handle out of kField (leaving 0) and frees it
/// (cleanup::free_destroyed); a borrowed object's `impl` is only cleared. Idempotent,
/// also under concurrency. `env` is the calling thread's environment.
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
    std::lock_guard<std::mutex> lock(detail::destroy_lock(impl));
    impl = env->GetLongField(object, field);
    env->SetLongField(object, field, 0);
  }
  if (impl != 0) {
    cleanup::free_destroyed(env, reinterpret_cast<Holder*>(static_cast<uintptr_t>(impl)));
  }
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

  /// The QUOR object behind `object`, or null (a null or destroyed object: the latter
  /// is reported once per family, see destroyed_use.hpp); `env` is the calling
  /// thread's environment.
  [[gnu::always_inline]] static element_type* object(JNIEnv* env, jobject object) {
    const jlong impl = read_impl<Wrapper::kClass, kField>(env, object);
    if constexpr (traits::kBorrows) {
      if (is_borrowed_impl(impl)) return borrowed_object<element_type>(impl);
    }
    if (impl == 0) [[unlikely]] {
      if (object != nullptr) report_destroyed_use<Wrapper::kClass>(env);
      return nullptr;
    }
    if constexpr (traits::kOwns) {
      return traits::get(*reinterpret_cast<Holder*>(static_cast<uintptr_t>(impl)));
    } else {
      return nullptr;
    }
  }
  static element_type* object(jobject object) { return JNI::object(jni::JniEnv::GetEnv(), object); }

  /// What the borrowers made from `self` keep reachable: `self`, whose library object,
  /// when it owns it, is marked lent once one is made. A borrowed `self` keeps what it
  /// borrows from reachable already.
  static Lender lender(JNIEnv* env, jobject self) {
    const jlong impl = read_impl<Wrapper::kClass, kField>(env, self);
    if (impl == 0) return Lender();
    if constexpr (traits::kOwns) {
      if (!is_borrowed_impl(impl)) {
        return Lender(self, reinterpret_cast<void*>(static_cast<uintptr_t>(impl)));
      }
    }
    return Lender(self);
  }

  /// A new ResultWrapper object whose handle owns `source` (a std::unique_ptr); null
  /// for an empty pointer.
  template <class ResultWrapper, class T>
  static jobject create(std::unique_ptr<T>&& source) {
    static_assert(traits::kOwns, "this family's objects only borrow");
    Holder* handle = traits::make(std::move(source));
    if (handle == nullptr) return nullptr;
    return new_object_with_handle<ResultWrapper::kClass>(handle);
  }

  /// A new ResultWrapper object borrowing `source` (no handle, see borrowed_impl),
  /// which keeps `lender` reachable.
  template <class ResultWrapper, class T>
  static jobject create(T& source, const Lender& lender) {
    static_assert(traits::kBorrows, "this family's objects only own");
    element_type* object = &source;  // the base's address, which object() returns
    return new_borrowing_object<ResultWrapper::kClass, Wrapper::kClass>(borrowed_impl(object),
                                                                        lender);
  }

  /// Releases what the object's handle owns and clears `impl`.
  static void destroy(JNIEnv* env, jobject object) {
    destroy_handle<Holder, Wrapper::kClass, kField>(env, object);
  }

  /// The `destroy()` native of every class of the family.
  static void jni_destroy(JNIEnv* env, jobject self) { destroy(env, self); }
};

/// A new Java object of W over a library object it borrows, keeping `lender`
/// reachable, through W::wrap(T&, lender) when W chooses the Java class by the
/// object's kind, else through W::Family. The Java side only reads through
/// it, so a const object is taken as well.
template <class W, class T>
jobject wrap_borrowed(T& object, const Lender& lender) {
  auto& borrowed = const_cast<std::remove_const_t<T>&>(object);
  if constexpr (requires { W::wrap(borrowed, lender); })
    return W::wrap(borrowed, lender);
  else
    return W::Family::template create<W>(borrowed, lender);
}

}  // namespace quor_jni
