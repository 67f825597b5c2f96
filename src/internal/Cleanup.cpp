#include "internal/Cleanup.hpp"

#include <cstdint>

namespace quor_jni::internal {

namespace {
void* address(jlong handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }
}  // namespace

// A ticket is a slot plus one, so that none (kNoSlot) is 0.
jlong Cleanup::jni_claim(JNIEnv* env, jclass, jlong handle, jobject tracker) {
  const cleanup::Slot slot = cleanup::claim(env, address(handle), tracker);
  return slot == cleanup::kNoSlot ? 0 : jlong{slot} + 1;
}

void Cleanup::jni_release(JNIEnv* env, jclass, jobject tracker, jlong handle, jlong ticket) {
  if (ticket <= 0 || ticket > jlong{cleanup::kNoSlot}) return;
  cleanup::free_unreachable(env, tracker, address(handle), static_cast<cleanup::Slot>(ticket - 1));
}

jlong Cleanup::jni_awaiting_collection(JNIEnv*, jclass) {
  return static_cast<jlong>(cleanup::destroyed_awaiting_collection());
}

}  // namespace quor_jni::internal
