#pragma once
#include <jni.h>

#include "QUOR/PE/CodeIntegrity.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/field_getters.hpp"
#include "pe/java_names.hpp"

namespace quor_jni::pe {

/// quor.pe.CodeIntegrity: the code-integrity record of a load configuration, borrowed
/// from the binary that owns it. Its getters are made from CodeIntegrity.def, named
/// after the accessors (java_names.hpp).
class CodeIntegrity {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/CodeIntegrity", kImplConstructor, kImplField};
  using Family = JNI<CodeIntegrity, canbe_unique<QUOR::PE::CodeIntegrity>, kImplName>;

  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(
#define QUOR_PE_CI_FIELD(name, pe_name, offset, width) \
  native<java_getter<#name, kCodeIntegrityNames>,      \
         getter<Family, &QUOR::PE::CodeIntegrity::name, plain_java_t<width, width>>>(),
#include "QUOR/PE/CodeIntegrity.def"
#include "wrapper_class.hpp"
      native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
