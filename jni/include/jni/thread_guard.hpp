#pragma once
// Per-thread JNI environment. Every native method holds a ThreadGuard for its whole
// duration: the outermost guard of a thread asks the JavaVM for the thread's
// environment (attaching the thread, as a daemon, if the JVM does not know it) and
// records it, so that every JNI call below it can use jni::JniEnv::GetEnv(). A thread
// the guard attached is detached when it ends, and does not hold up the JVM's exit
// while it lives.
#include <jni.h>

#include <cstdint>

namespace jni {

namespace detail {
struct ThreadState {
  JNIEnv* env;
  uint32_t depth;
  bool attached_here;
};
// initial-exec: the bridge is loaded once, early, so the cheap TLS model applies.
// constinit: without it every read first checks for a dynamic-initialisation
// function that cannot exist (the state is zero-initialised).
extern constinit thread_local ThreadState tls_state __attribute__((tls_model("initial-exec")));
}  // namespace detail

class JniEnv {
 public:
  /// The environment recorded for this thread (null before its first guard).
  static JNIEnv* GetEnv() { return detail::tls_state.env; }
};

class ThreadGuard {
 public:
  ThreadGuard() noexcept {
    if (detail::tls_state.depth++ == 0) Enter();
  }
  /// For native methods: the JVM passes the calling thread's environment, so the
  /// outermost guard records it without asking the JavaVM.
  explicit ThreadGuard(JNIEnv* current) noexcept {
    if (detail::tls_state.depth++ == 0) {
      if (current != nullptr) {
        detail::tls_state.env = current;
      } else {
        Enter();
      }
    }
  }
  ~ThreadGuard() { --detail::tls_state.depth; }
  ThreadGuard(const ThreadGuard&) = delete;
  ThreadGuard& operator=(const ThreadGuard&) = delete;

 private:
  static void Enter() noexcept;
};

/// Detaches, at thread exit, a thread that a ThreadGuard attached. One lives in
/// thread-local storage of each such thread.
class ThreadLocalGuardDestructor {
 public:
  ThreadLocalGuardDestructor() = default;
  ~ThreadLocalGuardDestructor();
  ThreadLocalGuardDestructor(const ThreadLocalGuardDestructor&) = delete;
  ThreadLocalGuardDestructor& operator=(const ThreadLocalGuardDestructor&) = delete;
  void Arm() { armed_ = true; }

 private:
  bool armed_ = false;
};

}  // namespace jni
