#include "pe/CHPEMetadata.hpp"

#include "pe/CHPEMetadataARM64.hpp"
#include "pe/CHPEMetadataX86.hpp"

namespace quor_jni::pe {

jobject CHPEMetadata::wrap(QUOR::PE::CHPEMetadata& metadata, const Lender& lender) {
  using Kind = QUOR::PE::CHPEMetadata::KIND;
  if (metadata.kind() == Kind::X86) {
    return Family::create<CHPEMetadataX86>(static_cast<QUOR::PE::CHPEMetadataX86&>(metadata),
                                           lender);
  }
  if (metadata.kind() == Kind::ARM64) {
    return Family::create<CHPEMetadataARM64>(static_cast<QUOR::PE::CHPEMetadataARM64&>(metadata),
                                             lender);
  }
  return nullptr;
}

}  // namespace quor_jni::pe
