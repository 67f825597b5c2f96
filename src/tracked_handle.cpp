#include "tracked_handle.hpp"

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

void destroyed(void* handle) { finish(handle, !claimed(handle)); }

jobject claim(JNIEnv* env, const void* handle, jobject no_owner) {
  if (handle == nullptr || offer.handle != handle) return nullptr;
  const jobject owner = offer.owner != nullptr ? env->NewLocalRef(offer.owner) : no_owner;
  if (owner == nullptr) return nullptr;  // out of memory: the object stays unclaimed
  header_of(offer.handle)->state.fetch_or(Header::kClaimed, std::memory_order_acq_rel);
  offer = {nullptr, nullptr};
  return owner;
}

void release(void* handle) {
  if (handle == nullptr || !claimed(handle)) return;
  Header* header = header_of(handle);
  if ((header->state.load(std::memory_order_acquire) & Header::kReleased) == 0) {
    logging::debug("Released by the cleaner: {}", header->name);
  }
  finish(handle, true);
}

}  // namespace quor_jni::cleanup
