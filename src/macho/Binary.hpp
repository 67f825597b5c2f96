#pragma once
#include <jni.h>

#include "QUOR/MachO/Binary.hpp"
#include "accessors.hpp"
#include "generic/Binary.hpp"
#include "jni/class.hpp"
#include "macho/Header.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::macho {

/// quor.macho.Binary: one Mach-O image through the generic binary handle, owned when
/// parsed from a file, borrowed when it is an image of a fat binary.
class Binary {
 public:
  static constexpr auto kClass = jni::Class{"quor/macho/Binary", kImplConstructor};
  using Family = generic::Binary::Family;

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  /// header() has a const twin: this picks the one a borrowing handle holds.
  static constexpr QUOR::MachO::Header& (QUOR::MachO::Binary::*kHeader)() =
      &QUOR::MachO::Binary::header;
  static constexpr auto jni_get_header = getter<Family, kHeader, Borrowed<Header>>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(static_native<"parse", &Binary::jni_parse, Binary(jstring)>(),
              native<"getHeader", jni_get_header>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::macho
