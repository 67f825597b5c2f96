#include "pe/aarch64/UnpackedFunction.hpp"

#include <limits>

#include "jni/thread_guard.hpp"

namespace quor_jni::pe::aarch64 {

namespace {
const UnpackedFunction::Library* entry(jobject self) {
  return static_cast<const UnpackedFunction::Library*>(UnpackedFunction::Family::object(self));
}
}  // namespace

jlong UnpackedFunction::jni_get_nb_epilog_scopes(JNIEnv*, jobject self) {
  const Library* function = entry(self);
  return function ? static_cast<jlong>(function->epilog_scopes().size()) : 0;
}

jbyteArray UnpackedFunction::jni_get_unwind_code(JNIEnv*, jobject self) {
  const Library* function = entry(self);
  if (function == nullptr) return nullptr;
  const auto& code = function->unwind_code();
  // Java array lengths are signed 32-bit, so the size is checked before the narrowing cast below.
  if (code.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) return nullptr;
  JNIEnv* env = jni::JniEnv::GetEnv();
  const auto length = static_cast<jsize>(code.size());
  jbyteArray array = env->NewByteArray(length);
  if (array == nullptr) return nullptr;  // OutOfMemoryError pending: no other JNI call
  if (length > 0) {
    env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(code.data()));
  }
  return array;
}

}  // namespace quor_jni::pe::aarch64
