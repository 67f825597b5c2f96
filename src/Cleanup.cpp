/*
 * Turns the long handles Java holds back into addresses, to claim or release what they track.
 */
#include "Cleanup.hpp"

#include <cstdint>

#include "tracked_handle.hpp"

namespace quor_jni {

namespace {
// Through uintptr_t, so a 32-bit target keeps only the low half.
void* address(jlong handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }
}  // namespace

jobject Cleanup::jni_claim(JNIEnv* env, jclass cls, jlong handle) {
  return cleanup::claim(env, address(handle), cls);
}

void Cleanup::jni_release(JNIEnv*, jclass, jlong handle) { cleanup::release(address(handle)); }

}  // namespace quor_jni
