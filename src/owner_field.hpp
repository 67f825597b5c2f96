#pragma once
// The `owner` field of our Java side's borrowing classes (borrowers and iterators):
// what each object was lent its memory by, kept reachable while the object is. It is
// beyond the classes' contract with the bridge (an `impl`, a "(J)V" constructor, the
// natives): where a Java side lacks it, nothing is kept, and release is explicit, as
// that contract has it.
//
// Looked up on first use, once, with its absence remembered. Not while the bridge
// loads: GetFieldID initialises the class, whose initialiser may be waiting on
// another thread for the bridge to finish loading. An object of the class exists by
// the time its `owner` is wanted, so the class is initialised already.
#include <jni.h>

#include <atomic>

#include "jni/class_ref.hpp"

namespace quor_jni {

namespace detail {
template <const auto& kClass>
struct OwnerField {
  static inline std::atomic<jfieldID> field{nullptr};
  static inline std::atomic<bool> known{false};

  [[gnu::noinline]] static jfieldID look_up(JNIEnv* env) {
    jclass cls = jni::ClassRef<kClass>();
    if (cls == nullptr) return nullptr;  // its exception pending; asked again next time
    jfieldID found = env->GetFieldID(cls, "owner", "Ljava/lang/Object;");
    if (found == nullptr) env->ExceptionClear();  // a Java side without it
    field.store(found, std::memory_order_relaxed);
    known.store(true, std::memory_order_release);
    return found;
  }
};
}  // namespace detail

/// kClass's `owner` field, or null where its Java class has none. `env` is the
/// calling thread's environment; no exception may be pending.
template <const auto& kClass>
jfieldID owner_field(JNIEnv* env) {
  using Field = detail::OwnerField<kClass>;
  if (Field::known.load(std::memory_order_acquire)) {
    return Field::field.load(std::memory_order_relaxed);
  }
  return Field::look_up(env);
}

}  // namespace quor_jni
