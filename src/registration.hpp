#pragma once
// Registering wrappers' natives: find each one's Java class (cached), register its
// NATIVE_METHODS. Which classes, and in which order: registered_classes.hpp.
//
// A class of the bridge's contract logs "'<class>' registered" once registered (or,
// written AnnouncedAfter<W, N>, after the N classes nested under it); one that fails
// is logged with what the JVM said, its Java exception cleared, and reported as false
// so that JNI_OnLoad can refuse to load. A class of our own Java side is registered
// silently, and only where the Java side has it.
#include <jni.h>

#include <cstddef>
#include <type_traits>
#include <vector>

#include "jni/class_ref.hpp"
#include "native_method.hpp"

namespace quor_jni {

/// W, whose "'<class>' registered" message waits for the kNested classes after it.
template <class W, size_t kNested>
struct AnnouncedAfter {};

namespace detail {

template <class Entry>
struct entry_traits {
  using wrapper = Entry;
  static constexpr size_t nested = 0;
};
template <class W, size_t kNested>
struct entry_traits<AnnouncedAfter<W, kNested>> {
  using wrapper = W;
  static constexpr size_t nested = kNested;
};

/// Logs the "'<class>' registered" messages in their order: a class's own, or,
/// for a class announced after its nested ones, once the last of those was.
class Announcements {
 public:
  void registered(const char* name, size_t nested);

 private:
  struct Waiting {
    const char* name;
    size_t left;
  };
  std::vector<Waiting> waiting_;
};

/// RegisterNatives of `methods` on `cls`; false, with the reason logged and the Java
/// exception cleared, when `cls` is null (not found) or the JVM refuses them.
bool register_table(JNIEnv* env, jclass cls, const char* name, const JNINativeMethod* methods,
                    size_t count);

template <class W>
bool register_natives(JNIEnv* env, jclass cls) {
  static_assert(kIsNativeTable<std::remove_cvref_t<decltype(W::NATIVE_METHODS)>>,
                "a NATIVE_METHODS table is made by natives(...), which sizes it by its rows");
  const auto& rows = W::NATIVE_METHODS.rows;
  return register_table(env, cls, W::kClass.name, rows.data(), rows.size());
}

}  // namespace detail

/// An ordered list of wrapper classes (AnnouncedAfter<W, N> entries among them).
template <class... Entries>
struct ClassList {
  /// Registers each in order, with its message; stops at the first that fails.
  static bool register_all(JNIEnv* env) {
    detail::Announcements announcements;
    return (register_one<Entries>(env, announcements) && ...);
  }

  /// Registers those whose Java class exists, silently.
  static void register_present(JNIEnv* env) { (register_if_present<Entries>(env), ...); }

 private:
  template <class Entry>
  static bool register_one(JNIEnv* env, detail::Announcements& announcements) {
    using W = typename detail::entry_traits<Entry>::wrapper;
    if (!detail::register_natives<W>(env, jni::ClassRef<W::kClass>())) return false;
    announcements.registered(W::kClass.name, detail::entry_traits<Entry>::nested);
    return true;
  }

  template <class W>
  static void register_if_present(JNIEnv* env) {
    jclass cls = jni::ClassRef<W::kClass>();
    if (cls == nullptr) {
      env->ExceptionClear();  // a Java side without it
      return;
    }
    detail::register_natives<W>(env, cls);
  }
};

/// Unregisters every class registered so far. A JNI_OnLoad that refuses to load
/// calls it, so that nothing stays registered of a load that failed.
void unregister_all(JNIEnv* env);

}  // namespace quor_jni
