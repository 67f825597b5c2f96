#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/ExceptionInfo.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe::aarch64 {

/// quor.pe.aarch64.PackedFunction: an ARM64 entry with packed unwind data (flags 1
/// and 2); its getters are those of its base classes.
class PackedFunction {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/aarch64/PackedFunction", kImplConstructor};
  using Family = ExceptionInfo::Family;

  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe::aarch64
