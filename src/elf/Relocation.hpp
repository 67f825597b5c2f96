#pragma once
#include <jni.h>

#include "QUOR/ELF/Relocation.hpp"
#include "generic/Relocation.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::elf {

/// quor.elf.Relocation, a quor.generic.Relocation borrowed from an ELF binary.
class Relocation {
 public:
  static constexpr auto kClass = jni::Class{"quor/elf/Relocation", kImplConstructor};
  using Family = generic::Relocation::Family;

  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::elf
