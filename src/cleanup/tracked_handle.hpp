#pragma once
// The header in front of every handle, and the safety net it carries: where our Java
// side has quor.internal.Cleanup, each object that owns a handle gets a tracker (a
// phantom reference, held in the tracker table) from its constructor, so that a
// handle never destroyed is freed by the cleaner thread once its object is
// unreachable. The model as a whole is described in handle.hpp.
//
// A handle's state, in its header:
//
//   state                 what destroy() does          what the cleaner does
//   --------------------  ---------------------------  ---------------------------
//   0 (unclaimed)         frees it at once             nothing: no tracker follows it
//   kClaimed              drops the tracker, frees it  frees it, once unreachable
//   kClaimed | kLent      only marks it kDestroyed     frees it, once unreachable
//
// kLent is set when a borrowed object or an iterator is first made over the handle's
// library object: a borrower reads that object's memory, and keeps the owner's Java
// object reachable through its `owner` field. So a lent library object stays until
// nothing can read it, even after destroy(): a borrower used after its owner's
// destroy() reads what it read before. An unclaimed handle (a Java side without the
// safety net) is always freed at once by destroy(), lent or not.
//
// No thread can be inside destroy() of an unreachable object, so destroy() and the
// cleaner never meet over one handle, and what a handle owns is released exactly once.
#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "cleanup/tracker_table.hpp"

namespace quor_jni::cleanup {

/// How the handles of one holder type are freed.
struct HandleKind {
  void (*release_contents)(void* handle);  // what the handle owns; the handle stays
  void (*free_handle)(void* handle);       // the handle itself, its contents released
};

/// What lies in front of every handle.
struct alignas(16) Header {
  enum : uint32_t { kClaimed = 1, kLent = 2, kDestroyed = 4, kReleased = 8 };
  const HandleKind* kind;
  const char* name;  // the Java class of its object, for the log
  std::atomic<uint32_t> state;
  Slot tracker;  // its place in the tracker table, once claimed
};

namespace detail {
template <class Holder>
struct Block {
  Header header;
  Holder holder;
};
}  // namespace detail

/// The header in front of a handle.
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
      Header{&detail::kKind<Holder, kReleaseContents>, nullptr, {0}, kNoSlot},
      Holder{std::forward<Args>(args)...}};
  return &block->holder;
}

/// Offers `handle`, about to be given to a new Java object of class `name`, to the
/// claim of that object's constructor, on this thread.
void offer(void* handle, const char* name);

/// Ends the offer once the constructor returned. When the Java object was not `made`,
/// frees `handle` and what it owns, unless the constructor claimed it before failing
/// (the cleaner then frees it).
void end_offer(void* handle, bool made);

/// The claim of the constructor of the object this thread is making over `handle`:
/// holds `tracker` for it, and gives the slot that holds it. Nothing, and kNoSlot,
/// when `handle` is not the one on offer.
Slot claim(JNIEnv* env, const void* handle, jobject tracker);

/// Notes that a borrower or an iterator was made over `handle`'s library object.
inline void lend(void* handle) {
  std::atomic<uint32_t>& state = header_of(handle)->state;
  if ((state.load(std::memory_order_relaxed) & Header::kLent) == 0) {
    state.fetch_or(Header::kLent, std::memory_order_relaxed);
  }
}

/// What destroy() does once it took `handle` out of its object (exactly one caller
/// per handle): frees it and what it owns, at once, or, where something borrows its
/// library object, leaves that to the cleaner (the table above).
void free_destroyed(JNIEnv* env, void* handle);

/// How many destroyed handles wait for the cleaner because their library object was
/// lent (for tests that wait for the collector to free them).
size_t destroyed_awaiting_collection();

/// What the cleaner does with a `tracker` the collector queued, which claimed `handle`
/// in `slot`: when the slot still holds it (its object became unreachable undestroyed,
/// or destroyed while lent), drops it, releases what the handle owns and frees it.
/// Otherwise destroy() freed the handle already, and the tracker was queued only
/// because the collector had found it reachable before: nothing.
void free_unreachable(JNIEnv* env, jobject tracker, void* handle, Slot slot);

}  // namespace quor_jni::cleanup
