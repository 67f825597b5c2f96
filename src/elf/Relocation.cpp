#include "elf/Relocation.hpp"

#include "generic/Relocation.hpp"
#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::elf {

const JNINativeMethod Relocation::NATIVE_METHODS[1] = {
    native<"destroy", "()V", &Relocation::jni_destroy>(),
};

bool Relocation::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name);
}

jobject Relocation::wrap(QUOR::ELF::Relocation& relocation) {
  return generic::Relocation::Handle::create<Relocation>(relocation);
}

void Relocation::jni_destroy(JNIEnv*, jobject self) { generic::Relocation::Handle::destroy(self); }

}  // namespace quor_jni::elf
