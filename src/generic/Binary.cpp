#include "generic/Binary.hpp"

#include "generic/Relocation.hpp"
#include "java/optional.hpp"
#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::generic {

const JNINativeMethod Binary::NATIVE_METHODS[3] = {
    native<"getImageBase", "()J", &Binary::jni_get_imagebase>(),
    native<"offsetToVirtualAddress", "(JJ)Ljava/util/OptionalLong;",
           &Binary::jni_offset_to_virtual_address>(),
    native<"destroy", "()V", &Binary::jni_destroy>(),
};

bool Binary::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && Relocation::register_natives(env) &&
         log_registered(kClass.name);
}

jlong Binary::jni_get_imagebase(JNIEnv*, jobject self) {
  const QUOR::Binary* binary = Handle::object(self);
  return binary ? static_cast<jlong>(binary->imagebase()) : 0;
}

jobject Binary::jni_offset_to_virtual_address(JNIEnv*, jobject self, jlong offset, jlong slide) {
  const QUOR::Binary* binary = Handle::object(self);
  if (binary == nullptr) return java::util::OptionalLong::empty();
  auto address = binary->offset_to_virtual_address(static_cast<uint64_t>(offset),
                                                   static_cast<uint64_t>(slide));
  return address ? java::util::OptionalLong::of(static_cast<long long>(*address))
                 : java::util::OptionalLong::empty();
}

void Binary::jni_destroy(JNIEnv*, jobject self) { Handle::destroy(self); }

}  // namespace quor_jni::generic
