#pragma once
// The safety net behind every Java object that owns a native handle (quor.Cleanup is
// its Java side). Every handle made for a Java object is allocated with a small
// header in front of it, which says how to free it and holds its object's tracker:
//   - the object's constructor claims the handle with a tracker of its own, a
//     phantom reference that the header holds (a global reference);
//   - destroy() (destroy_handle) drops the tracker, releases what the handle owns and
//     frees it, at once: the tracker is then garbage, which the collector never
//     queues, so nothing is left for the cleaner thread;
//   - a tracker still held when its object becomes unreachable is queued, and the
//     cleaner thread releases what the handle owns and frees it.
// No thread can be inside destroy() of an unreachable object, so the two never meet
// over one handle: what a handle owns is released exactly once. An unclaimed handle
// (the constructor never asked) is freed by destroy() alone. No table and no lock of
// its own: the state lives with the handle.
//
// An iterator keeps its owner reachable from Java: claim() gives the owner (the
// receiver of the native that made it) to the tracker, which holds it until the
// iterator is destroyed or released. A borrowed object has no handle at all
// (handle.hpp).
#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "jni/class.hpp"

namespace quor_jni::cleanup {

/// quor.Cleanup.Tracker: the phantom reference that follows one object.
struct Tracker {
  static constexpr auto kClass =
      jni::Class{"quor/Cleanup$Tracker", jni::Field{"owner", "Ljava/lang/Object;"}};
};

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
  jobject tracker;  // a global reference once claimed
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
  auto* block = new detail::Block<Holder>{
      Header{&detail::kKind<Holder, kReleaseContents>, nullptr, {0}, nullptr},
      Holder{std::forward<Args>(args)...}};
  return &block->holder;
}

/// Offers `handle`, about to be given to a new Java object of class `name`, to the
/// claim of that object's constructor; `owner` (a local reference, or null) is what
/// it borrows from.
void track(void* handle, const char* name, jobject owner);

/// Ends the offer of track() once the constructor returned. When the Java object was
/// not `made`, releases what `handle` owns and frees it, unless the constructor
/// claimed it before failing (then the cleaner thread frees it).
void settle(void* handle, bool made);

/// Called by destroy() once it took `handle` out of its object (exactly one caller
/// per handle): drops its tracker, releases what it owns and frees it.
void destroyed(JNIEnv* env, void* handle);

/// The claim of the constructor of the object this thread is making over `handle`:
/// holds `tracker` for it, with the owner as the tracker's `owner`. Nothing when
/// `handle` is not the one just tracked (or was claimed already).
void claim(JNIEnv* env, const void* handle, jobject tracker);

/// What the cleaner thread does for a claimed handle whose object became
/// unreachable: drops the tracker, releases what destroy() did not, frees it.
void release(JNIEnv* env, void* handle);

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
