#pragma once
#include <jni.h>

#include "QUOR/PE/CHPEMetadata.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe {

/// quor.pe.CHPEMetadata: the metadata of a hybrid image, borrowed from the binary. Its
/// `impl` serves both forms, quor.pe.CHPEMetadataARM64 and quor.pe.CHPEMetadataX86.
class CHPEMetadata {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/CHPEMetadata", kImplField};
  using Family = JNI<CHPEMetadata, canbe_unique<QUOR::PE::CHPEMetadata>, kImplName>;

  /// A new object of the Java class of the metadata's kind (x86 or ARM64), borrowing
  /// it; null for a kind no class fits.
  static jobject wrap(QUOR::PE::CHPEMetadata& metadata, const Lender& lender);

  static constexpr auto jni_get_version = getter<Family, &QUOR::PE::CHPEMetadata::version, jint>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"getVersion", jni_get_version>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
