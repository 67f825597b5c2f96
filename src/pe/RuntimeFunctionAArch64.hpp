#pragma once
#include <jni.h>

#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "accessors.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/ExceptionInfo.hpp"

namespace quor_jni::pe {

/// quor.pe.RuntimeFunctionAArch64: what every ARM64 entry answers.
class RuntimeFunctionAArch64 {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/RuntimeFunctionAArch64"};
  using Family = ExceptionInfo::Family;

  /// Zero-extended: 0 to 4294967295.
  static constexpr auto jni_get_length =
      getter<Family, &QUOR::PE::RuntimeFunctionAArch64::length, jlong>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"getLength", jni_get_length>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
