#pragma once
// The safety net behind every Java object that holds a native handle (quor.Cleanup
// is its Java side). Every handle made for a Java object is allocated with a small
// header in front of it, which says how to free it and which of its two parties are
// done with it:
//   - destroy() (destroy_handle) releases what the handle owns, at once;
//   - the Cleaner's action, registered by the object's constructor when it claims the
//     handle, runs once the object is unreachable: it releases what destroy() did not
//     and then frees the handle itself.
// So what a handle owns is released exactly once, by whichever comes first, and the
// handle's memory is freed by its Cleaner action alone once claimed: no thread can be
// inside destroy() of an unreachable object, so the header is there for every destroy.
// An unclaimed handle (no Cleaner action: the constructor never asked) is freed by
// destroy() whole. No table and no lock of its own: the state lives with the handle.
//
// A borrowed handle keeps its owner reachable from Java: claim() gives the owner (the
// receiver of the native that made it) to the Cleaner action, which holds it until
// the borrowed object is cleaned, so that no owner is cleaned while something
// borrowed from it is in use.
#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace quor_jni::cleanup {

/// How the handles of one holder type are freed.
struct HandleKind {
  void (*release_contents)(void* handle);  // what the handle owns; the handle stays
  void (*free_handle)(void* handle);       // the handle itself, its contents released
};

/// What lies in front of every tracked handle.
struct alignas(16) Header {
  enum : uint32_t { kClaimed = 1, kReleased = 2 };
  const HandleKind* kind;
  const char* name;  // the Java class of its object, for the log
  std::atomic<uint32_t> state;
};

namespace detail {
template <class Holder>
struct Block {
  Header header;
  Holder holder;
};

}  // namespace detail

/// The header in front of a tracked handle.
inline Header* header_of(void* handle) {
  return reinterpret_cast<Header*>(static_cast<char*>(handle) - sizeof(Header));
}

namespace detail {
template <class Holder, void (*kReleaseContents)(Holder&)>
inline constexpr HandleKind kKind = {
    [](void* handle) { kReleaseContents(*static_cast<Holder*>(handle)); },
    [](void* handle) { delete reinterpret_cast<Block<Holder>*>(header_of(handle)); }};
}  // namespace detail

/// A new handle of type Holder made from `args`, with its header; kReleaseContents
/// frees what it owns (its destructor then runs when the handle is freed).
template <class Holder, void (*kReleaseContents)(Holder&), class... Args>
Holder* new_handle(Args&&... args) {
  static_assert(alignof(Holder) <= alignof(Header) &&
                offsetof(detail::Block<Holder>, holder) == sizeof(Header));
  auto* block =
      new detail::Block<Holder>{Header{&detail::kKind<Holder, kReleaseContents>, nullptr, {0}},
                                Holder{std::forward<Args>(args)...}};
  return &block->holder;
}

/// Offers `handle`, about to be given to a new Java object of class `name`, to the
/// claim of that object's constructor; `owner` (a local reference, or null) is what
/// it borrows from.
void track(void* handle, const char* name, jobject owner);

/// Ends the offer of track() once the constructor returned. When the Java object was
/// not `made`, releases what `handle` owns and frees it, unless the constructor
/// claimed it before failing (then its Cleaner action, if registered, frees it).
void settle(void* handle, bool made);

/// Called by destroy() once it took `handle` out of its object (exactly one caller
/// per handle): releases what it owns and, unless a Cleaner action will, frees it.
void destroyed(void* handle);

/// The claim of the constructor of the object this thread is making over `handle`:
/// null when `handle` is not the one just tracked (or was claimed already), else the
/// owner as a new local reference, or `no_owner` for an object that borrows nothing.
jobject claim(JNIEnv* env, const void* handle, jobject no_owner);

/// The Cleaner action of a claimed handle: releases what destroy() did not, frees it.
void release(void* handle);

namespace detail {
// The default (dynamic) TLS model, as for the thread guard's state: the JVM loads the
// bridge with dlopen and may refuse it room in the static TLS block.
extern constinit thread_local jobject receiver;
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
