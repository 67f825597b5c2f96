#include "Cleanup.hpp"

#include <cstdint>

#include "handle_registry.hpp"

namespace quor_jni {

namespace {
void* address(jlong handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }
}  // namespace

jlong Cleanup::jni_claim(JNIEnv*, jclass, jlong handle) {
  return static_cast<jlong>(cleanup::claim(address(handle)));
}

void Cleanup::jni_release(JNIEnv*, jclass, jlong handle, jlong token) {
  cleanup::release(address(handle), static_cast<uint64_t>(token));
}

}  // namespace quor_jni
