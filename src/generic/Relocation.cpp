/*
 * Registers the generic relocation's natives, which read the borrowed library object through the
 * impl handle.
 */
#include "generic/Relocation.hpp"

#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::generic {

const JNINativeMethod Relocation::NATIVE_METHODS[3] = {
    native<"getAddress", "()J", &Relocation::jni_get_address>(),
    native<"getSize", "()I", &Relocation::jni_get_size>(),
    native<"destroy", "()V", &Relocation::jni_destroy>(),
};

bool Relocation::register_natives(JNIEnv* env) {
  // The success is logged only once the table has been registered.
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name);
}

jlong Relocation::jni_get_address(JNIEnv*, jobject self) {
  const QUOR::Relocation* relocation = Handle::object(self);
  // The 64 bits are kept, so 0xFFFFFFFFFFFFFFF8 reads as -8 in Java. A destroyed object gives 0,
  // just as a real address of 0 does.
  return relocation ? static_cast<jlong>(relocation->address()) : 0;
}

jint Relocation::jni_get_size(JNIEnv*, jobject self) {
  const QUOR::Relocation* relocation = Handle::object(self);
  // The low 32 bits of QUOR's value.
  return relocation ? static_cast<jint>(static_cast<uint32_t>(relocation->size())) : 0;
}

void Relocation::jni_destroy(JNIEnv*, jobject self) { Handle::destroy(self); }

}  // namespace quor_jni::generic
