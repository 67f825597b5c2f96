#pragma once
#include <jni.h>

#include "QUOR/Relocation.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::generic {

/// quor.generic.Relocation: address and size of any relocation. Its handle always
/// borrows the relocation from its binary.
class Relocation {
 public:
  static constexpr auto kClass = jni::Class{"quor/generic/Relocation", kImplField};
  using Family = JNI<Relocation, canbe_unique<QUOR::Relocation>, kImplName>;

  static constexpr auto jni_get_address = getter<Family, &QUOR::Relocation::address, jlong>;
  /// The low 32 bits of QUOR's size.
  static constexpr auto jni_get_size = getter<Family, &QUOR::Relocation::size, jint>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"getAddress", jni_get_address>(), native<"getSize", jni_get_size>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::generic
