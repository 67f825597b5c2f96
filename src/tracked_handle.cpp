#include "tracked_handle.hpp"

#include "jni/class_ref.hpp"
#include "logging/log.hpp"

namespace quor_jni::cleanup {

namespace detail {
constinit thread_local jobject receiver = nullptr;
}  // namespace detail

namespace {

/// The handle this thread offers to the constructor it is running, with its owner:
/// only that constructor, on this thread, can claim it, and only once.
struct Offer {
  void* handle;
  jobject owner;
};
constinit thread_local Offer offer = {nullptr, nullptr};

/// Releases what `handle` owns unless that was done, then frees it when `and_free`.
void finish(void* handle, bool and_free) {
  Header* header = header_of(handle);
  const uint32_t before = header->state.fetch_or(Header::kReleased, std::memory_order_acq_rel);
  if ((before & Header::kReleased) == 0) header->kind->release_contents(handle);
  if (and_free) header->kind->free_handle(handle);
}

bool claimed(void* handle) {
  return (header_of(handle)->state.load(std::memory_order_acquire) & Header::kClaimed) != 0;
}

/// Lets go of the tracker of a claimed handle: from now on it is garbage.
void drop_tracker(JNIEnv* env, void* handle) {
  Header* header = header_of(handle);
  if (header->tracker != nullptr) env->DeleteGlobalRef(header->tracker);
  header->tracker = nullptr;
}

}  // namespace

void track(void* handle, const char* name, jobject owner) {
  if (handle == nullptr) return;
  header_of(handle)->name = name;
  offer = {handle, owner};
}

void settle(void* handle, bool made) {
  offer = {nullptr, nullptr};
  if (handle != nullptr && !made) finish(handle, !claimed(handle));
}

void destroyed(JNIEnv* env, void* handle) {
  if (claimed(handle)) drop_tracker(env, handle);
  finish(handle, true);
}

void claim(JNIEnv* env, const void* handle, jobject tracker) {
  if (handle == nullptr || tracker == nullptr || offer.handle != handle) return;
  if (offer.owner != nullptr) {
    jfieldID owner = jni::FieldId<Tracker::kClass, "owner">();
    if (owner == nullptr) return;  // its exception pending: the object stays unclaimed
    env->SetObjectField(tracker, owner, offer.owner);
  }
  const jobject held = env->NewGlobalRef(tracker);
  if (held == nullptr) return;  // out of memory: the object stays unclaimed
  Header* header = header_of(offer.handle);
  header->tracker = held;
  header->state.fetch_or(Header::kClaimed, std::memory_order_acq_rel);
  offer = {nullptr, nullptr};
}

void release(JNIEnv* env, void* handle) {
  if (handle == nullptr || !claimed(handle)) return;
  Header* header = header_of(handle);
  if ((header->state.load(std::memory_order_acquire) & Header::kReleased) == 0) {
    logging::debug("Released by the cleaner: {}", header->name);
  }
  drop_tracker(env, handle);
  finish(handle, true);
}

}  // namespace quor_jni::cleanup
