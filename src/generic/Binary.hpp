#pragma once
#include <jni.h>

#include "QUOR/Binary.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::generic {

/// quor.generic.Binary: what every parsed binary answers. Its `impl` serves all the
/// binary classes (ELF, PE, Mach-O), which are its Java subclasses.
class Binary {
 public:
  static constexpr auto kClass = jni::Class{"quor/generic/Binary", kImplField};
  using Family = JNI<Binary, canbe_unique<QUOR::Binary>, kImplName>;

  static constexpr auto jni_get_imagebase = getter<Family, &QUOR::Binary::imagebase, jlong>;
  static constexpr auto jni_offset_to_virtual_address =
      query<Family, &QUOR::Binary::offset_to_virtual_address, java::util::OptionalLong>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"getImageBase", jni_get_imagebase>(),
              native<"offsetToVirtualAddress", jni_offset_to_virtual_address>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::generic
