#include "cleanup/tracked_handle.hpp"

#include "logging/log.hpp"

namespace quor_jni::cleanup {

namespace {

/// The handle this thread offers to the constructor it is running: only that
/// constructor, on this thread, can claim it, and only once.
constinit thread_local void* offered = nullptr;

std::atomic<size_t> awaiting_collection{0};

uint32_t state_of(void* handle) { return header_of(handle)->state.load(std::memory_order_acquire); }

/// Releases what `handle` owns, unless that was done already.
void release_contents_once(void* handle) {
  Header* header = header_of(handle);
  const uint32_t before = header->state.fetch_or(Header::kReleased, std::memory_order_acq_rel);
  if ((before & Header::kReleased) == 0) header->kind->release_contents(handle);
}

/// Frees the handle itself, its contents released.
void free_handle(void* handle) { header_of(handle)->kind->free_handle(handle); }

/// Lets go of the tracker of a claimed handle: from now on it is garbage.
void let_go_of_tracker(JNIEnv* env, void* handle) {
  Header* header = header_of(handle);
  if (header->tracker != kNoSlot) drop_tracker(env, header->tracker);
  header->tracker = kNoSlot;
}

}  // namespace

void offer(void* handle, const char* name) {
  if (handle == nullptr) return;
  header_of(handle)->name = name;
  offered = handle;
}

void end_offer(void* handle, bool made) {
  offered = nullptr;
  if (handle == nullptr || made) return;
  release_contents_once(handle);
  if ((state_of(handle) & Header::kClaimed) == 0) free_handle(handle);
}

Slot claim(JNIEnv* env, const void* handle, jobject tracker) {
  if (handle == nullptr || tracker == nullptr || offered != handle) return kNoSlot;
  void* claimed = offered;
  const Slot slot = hold_tracker(env, tracker);
  if (slot == kNoSlot) return kNoSlot;  // out of memory: the object stays unclaimed
  Header* header = header_of(claimed);
  header->tracker = slot;
  header->state.fetch_or(Header::kClaimed, std::memory_order_acq_rel);
  offered = nullptr;
  return slot;
}

void free_destroyed(JNIEnv* env, void* handle) {
  Header* header = header_of(handle);
  const uint32_t before = header->state.fetch_or(Header::kDestroyed, std::memory_order_acq_rel);
  const bool claimed = (before & Header::kClaimed) != 0;
  if (claimed && (before & Header::kLent) != 0) {
    awaiting_collection.fetch_add(1, std::memory_order_relaxed);
    return;  // the cleaner frees it
  }
  if (claimed) let_go_of_tracker(env, handle);
  release_contents_once(handle);
  free_handle(handle);
}

size_t destroyed_awaiting_collection() {
  return awaiting_collection.load(std::memory_order_relaxed);
}

void free_unreachable(JNIEnv* env, jobject tracker, void* handle, Slot slot) {
  // Only a tracker still held proves the handle alive: no one else frees it now.
  if (handle == nullptr || !drop_tracker_if_held(env, slot, tracker)) return;
  header_of(handle)->tracker = kNoSlot;
  const uint32_t state = state_of(handle);
  if ((state & (Header::kDestroyed | Header::kReleased)) == 0) {
    logging::debug("Released by the cleaner: {}", header_of(handle)->name);
  }
  if ((state & Header::kDestroyed) != 0) {
    awaiting_collection.fetch_sub(1, std::memory_order_relaxed);
  }
  release_contents_once(handle);
  free_handle(handle);
}

}  // namespace quor_jni::cleanup
