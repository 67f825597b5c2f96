#pragma once
// The process-wide JavaVM. Made once, from JNI_OnLoad; everything else asks it for
// the current thread's environment through jni::ThreadGuard.
#include <jni.h>

#include <atomic>

namespace jni {

/// Identifies the JVM a JvmRef stands for; a process has one.
enum JvmTag { kDefaultJvm = 0 };

namespace detail {
std::atomic<JavaVM*>& process_vm();
}  // namespace detail

/// The recorded JavaVM, or null before a JvmRef was made.
inline JavaVM* GetJavaVm() { return detail::process_vm().load(std::memory_order_acquire); }

/// Global class loader of the code that loaded the bridge; used to find our classes
/// from threads that have no Java frames (see class_ref.hpp). Null until recorded.
jobject GetLoadingClassLoader();
void SetLoadingClassLoader(JNIEnv* env, jobject loader);

template <JvmTag kTag = kDefaultJvm>
class JvmRef {
 public:
  /// Records `vm` for the process and the calling thread's environment.
  explicit JvmRef(JavaVM* vm);
  JvmRef(const JvmRef&) = delete;
  JvmRef& operator=(const JvmRef&) = delete;
  // Cached IDs and global references stay valid until the process ends; nothing is
  // released here.
  ~JvmRef() = default;
};

void RecordJvmAndCurrentThread(JavaVM* vm);

template <JvmTag kTag>
JvmRef<kTag>::JvmRef(JavaVM* vm) {
  RecordJvmAndCurrentThread(vm);
}

}  // namespace jni
