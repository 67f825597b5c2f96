#include "pe/CHPEMetadata.hpp"

#include "pe/CHPEMetadataARM64.hpp"
#include "pe/CHPEMetadataX86.hpp"
#include "registration.hpp"

namespace quor_jni::pe {

bool CHPEMetadata::register_natives(JNIEnv* env) {
  return register_class<CHPEMetadata>(env) && CHPEMetadataARM64::register_natives(env) &&
         CHPEMetadataX86::register_natives(env);
}

jobject CHPEMetadata::wrap(QUOR::PE::CHPEMetadata& metadata) {
  using Kind = QUOR::PE::CHPEMetadata::KIND;
  if (metadata.kind() == Kind::X86) {
    return Handle::create<CHPEMetadataX86>(static_cast<QUOR::PE::CHPEMetadataX86&>(metadata));
  }
  if (metadata.kind() == Kind::ARM64) {
    return Handle::create<CHPEMetadataARM64>(static_cast<QUOR::PE::CHPEMetadataARM64&>(metadata));
  }
  return nullptr;
}

}  // namespace quor_jni::pe
