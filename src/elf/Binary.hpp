#pragma once
#include <jni.h>

#include "QUOR/ELF/Binary.hpp"
#include "elf/Relocation.hpp"
#include "generic/Binary.hpp"
#include "iterator.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::elf {

/// quor.elf.Binary: a parsed ELF file, owned through the generic binary handle.
class Binary {
 public:
  static constexpr auto kClass = jni::Class{"quor/elf/Binary", kImplConstructor};
  using Family = generic::Binary::Family;

  static constexpr auto kRelocationsIteratorClass =
      jni::Class{"quor/elf/Binary$RelocationsIterator", kImplConstructor, kImplField};
  /// quor.elf.Binary$RelocationsIterator over the binary's relocations.
  using RelocationsIterator =
      Iterator<kRelocationsIteratorClass, QUOR::ELF::Binary::it_relocations, Relocation>;

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static constexpr auto jni_get_relocations =
      getter<Family, &QUOR::ELF::Binary::relocations, RelocationsIterator>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(static_native<"parse", &Binary::jni_parse, Binary(jstring)>(),
              native<"getRelocations", jni_get_relocations>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::elf
