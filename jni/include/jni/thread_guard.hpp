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
// The default (dynamic) TLS model: the JVM loads the bridge with dlopen, and a
// library wanting room in the static TLS block can be refused it ("cannot allocate
// memory in static TLS block"), as the arm64 JVM does.
// constinit: without it every read first checks for a dynamic-initialisation
// function that cannot exist (the state is zero-initialised).
extern constinit thread_local ThreadState tls_state;
}  // namespace detail

class JniEnv {
 public:
  /// The environment recorded for this thread (null before its first guard).
  static JNIEnv* GetEnv() { return detail::tls_state.env; }
};

// A guard finds its thread's state once and keeps its address: with the dynamic TLS
// model every look-up is a call, which the compiler would rather make again on
// leaving, after the native's own calls, than keep its result (state() hides where
// the address came from, so it is kept).
class ThreadGuard {
 public:
  ThreadGuard() noexcept : state_(state()) {
    if (state_->depth++ == 0) Enter();
  }
  /// For native methods: the JVM passes the calling thread's environment, so the
  /// outermost guard records it without asking the JavaVM.
  explicit ThreadGuard(JNIEnv* current) noexcept : state_(state()) {
    if (state_->depth++ == 0) {
      if (current != nullptr) {
        state_->env = current;
      } else {
        Enter();
      }
    }
  }
  ~ThreadGuard() { --state_->depth; }
  ThreadGuard(const ThreadGuard&) = delete;
  ThreadGuard& operator=(const ThreadGuard&) = delete;

 private:
  static void Enter() noexcept;
  static detail::ThreadState* state() noexcept {
    detail::ThreadState* state = &detail::tls_state;
    asm("" : "+r"(state));  // an opaque value: kept in a register, not looked up again
    return state;
  }

  detail::ThreadState* state_;
};

}  // namespace jni
