#include "Cleanup.hpp"

#include <cstdint>

#include "tracked_handle.hpp"

namespace quor_jni {

namespace {
// Through uintptr_t, so a 32-bit target keeps only the low half.
void* address(jlong handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }
}  // namespace

void Cleanup::jni_claim(JNIEnv* env, jclass, jlong handle, jobject tracker) {
  cleanup::claim(env, address(handle), tracker);
}

void Cleanup::jni_release(JNIEnv* env, jclass, jlong handle) {
  cleanup::release(env, address(handle));
}

}  // namespace quor_jni
