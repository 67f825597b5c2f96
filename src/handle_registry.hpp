#pragma once
// The safety net behind every Java object that holds a native handle (quor.Cleanup
// is its Java side). Each handle made for a new Java object is tracked here with how
// to free it and a token of its own; the object's constructor claims the token and
// registers a java.lang.ref.Cleaner action with it. Whichever comes first frees the
// handle, exactly once:
//   - destroy() (destroy_handle), which forgets the handle before freeing it, so that
//     the Cleaner's action later finds nothing (or, when the address was reused,
//     another handle's token) and does nothing;
//   - the Cleaner, once the Java object is unreachable and was never destroyed.
// A borrowed handle also keeps its owner reachable: the Java object whose native made
// it (the receiver) is held by a global reference until the handle is freed, so that
// no owner is cleaned while something borrowed from it is in use.
#include <jni.h>

#include <cstdint>

namespace quor_jni::cleanup {

using Release = void (*)(void* handle);

/// Tracks `handle`, about to be given to a new Java object of class `name`; `release`
/// frees it. With `owner` (a local reference), a global reference to it is held
/// while the handle lives.
void track(void* handle, Release release, const char* name, jobject owner);

/// Stops tracking `handle` (destroyed, or never given to Java) and drops its owner:
/// nothing frees it but the caller. Call it before freeing the handle, so that a
/// handle made later at the same address is not mistaken for it.
void forget(const void* handle);

/// The token of the handle this thread tracked last, once; 0 for any other handle.
uint64_t claim(const void* handle);

/// Frees `handle` when it is still tracked under `token`; otherwise does nothing.
void release(void* handle, uint64_t token);

namespace detail {
extern constinit thread_local jobject receiver __attribute__((tls_model("initial-exec")));
}  // namespace detail

/// The receiver of the instance native running on this thread that returns an
/// object, or null: the owner of whatever that native borrows.
inline jobject current_receiver() { return detail::receiver; }

/// Makes `self` the current receiver for the scope of one native call.
class ReceiverScope {
 public:
  explicit ReceiverScope(jobject self) noexcept : previous_(detail::receiver) {
    detail::receiver = self;
  }
  ~ReceiverScope() { detail::receiver = previous_; }
  ReceiverScope(const ReceiverScope&) = delete;
  ReceiverScope& operator=(const ReceiverScope&) = delete;

 private:
  jobject previous_;
};

}  // namespace quor_jni::cleanup
