#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/MachO/FatBinary.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "iterator.hpp"
#include "jni/class.hpp"
#include "macho/Binary.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::macho {

/// quor.macho.FatBinary: the images of a thin or fat Mach-O file, which it owns.
class FatBinary {
 public:
  static constexpr auto kClass = jni::Class{"quor/macho/FatBinary", kImplConstructor, kImplField};
  using Family = JNI<FatBinary, std::unique_ptr<QUOR::MachO::FatBinary>, kImplName>;

  static constexpr auto kIteratorClass =
      jni::Class{"quor/macho/FatBinary$Iterator", kImplConstructor, kImplField};
  /// quor.macho.FatBinary$Iterator over the images, in fat-header order; each one
  /// becomes a quor.macho.Binary borrowing it.
  using Iterator = quor_jni::Iterator<kIteratorClass, QUOR::MachO::FatBinary::it_binaries, Binary>;

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static constexpr auto jni_iterator = getter<Family, &QUOR::MachO::FatBinary::binaries, Iterator>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(static_native<"parse", &FatBinary::jni_parse, FatBinary(jstring)>(),
              native<"iterator", jni_iterator>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::macho
