#pragma once
#include <jni.h>

#include "QUOR/PE/CHPEMetadata.hpp"
#include "accessors.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/CHPEMetadata.hpp"
#include "pe/java_names.hpp"

namespace quor_jni::pe {

/// quor.pe.CHPEMetadataARM64: the ARM64 form. Its 22 getters are made from
/// CHPEMetadataARM64.def, each one 32-bit field with its bits unchanged, named after
/// the accessors (java_names.hpp).
class CHPEMetadataARM64 {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/CHPEMetadataARM64", kImplConstructor};
  using Family = CHPEMetadata::Family;

  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(
#define QUOR_PE_CHPE_ARM64_FIELD(name)                \
  native<java_getter<#name, kCHPEMetadataARM64Names>, \
         getter<Family, &QUOR::PE::CHPEMetadataARM64::name, jint>>(),
#include "QUOR/PE/CHPEMetadataARM64.def"
#include "wrapper_class.hpp"
      native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
