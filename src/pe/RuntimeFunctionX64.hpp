#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/ExceptionInfo.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe {

/// quor.pe.RuntimeFunctionX64: an x86-64 entry; its getters are ExceptionInfo's.
class RuntimeFunctionX64 {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/RuntimeFunctionX64", kImplConstructor};
  using Family = ExceptionInfo::Family;

  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
