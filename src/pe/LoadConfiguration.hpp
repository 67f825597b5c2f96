#pragma once
#include <jni.h>

#include "QUOR/PE/LoadConfiguration.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/CHPEMetadata.hpp"
#include "pe/CodeIntegrity.hpp"
#include "pe/field_getters.hpp"
#include "pe/java_names.hpp"

namespace quor_jni::pe {

/// quor.pe.LoadConfiguration, borrowed from its PE binary. Its 51 getters and their
/// rows are made from LoadConfiguration.def: a plain field passes its bits as short,
/// int or long; a later one is an OptionalLong (64 bits) or OptionalInt, empty when
/// absent; the code-integrity record and the CHPE metadata come as an Optional of a
/// new borrowing object. Each getter's Java name is its accessor's (java_names.hpp).
class LoadConfiguration {
 public:
  static constexpr auto kClass =
      jni::Class{"quor/pe/LoadConfiguration", kImplConstructor, kImplField};
  using Family = JNI<LoadConfiguration, canbe_unique<QUOR::PE::LoadConfiguration>, kImplName>;
  using Library = QUOR::PE::LoadConfiguration;

  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(
#define QUOR_PE_LC_PLAIN(name, pe_name, o32, w32, o64, w64) \
  native<java_getter<#name, kLoadConfigurationNames>,       \
         getter<Family, &Library::name, plain_java_t<w32, w64>>>(),
#define QUOR_PE_LC_OPTIONAL(name, pe_name, o32, w32, o64, w64) \
  native<java_getter<#name, kLoadConfigurationNames>,          \
         getter<Family, &Library::name, optional_java_t<w32, w64>>>(),
#define QUOR_PE_LC_CODE_INTEGRITY(name, pe_name, o32, o64) \
  native<java_getter<#name, kLoadConfigurationNames>,      \
         getter<Family, &Library::name, OptionalOf<CodeIntegrity>>>(),
#define QUOR_PE_LC_CHPE_METADATA(name)                \
  native<java_getter<#name, kLoadConfigurationNames>, \
         getter<Family, &Library::name, OptionalOf<CHPEMetadata>>>(),
#include "QUOR/PE/LoadConfiguration.def"
#include "wrapper_class.hpp"
      native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
