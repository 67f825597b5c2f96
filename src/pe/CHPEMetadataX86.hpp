#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/CHPEMetadata.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe {

/// quor.pe.CHPEMetadataX86: the x86 form; only the version of its base is read.
class CHPEMetadataX86 {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/CHPEMetadataX86", kImplConstructor};
  using Family = CHPEMetadata::Family;

  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
