#pragma once
#include <jni.h>

#include "QUOR/ELF/Binary.hpp"
#include "elf/Relocation.hpp"
#include "generic/Binary.hpp"
#include "iterator.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::elf {

/// quor.elf.Binary: a parsed ELF file, owned through the generic binary handle.
class Binary {
 public:
  static constexpr auto kClass = jni::Class{"quor/elf/Binary", jni::Constructor{"(J)V"}};
  using Handle = generic::Binary::Handle;

  /// quor.elf.Binary$RelocationsIterator over the binary's relocations.
  class RelocationsIterator {
   public:
    static constexpr auto kClass = jni::Class{"quor/elf/Binary$RelocationsIterator",
                                              jni::Constructor{"(J)V"}, jni::Field{"impl", "J"}};
    using Walk =
        Iterator<RelocationsIterator, QUOR::ELF::Binary::it_relocations, Relocation, "impl">;

    static bool register_natives(JNIEnv* env);

    static inline const auto NATIVE_METHODS =
        natives(native<"hasNext", "()Z", &Walk::jni_has_next>(),
                native<"next", "()Lquor/elf/Relocation;", &Walk::jni_next>(),
                native<"destroy", "()V", &Walk::jni_destroy>());
  };

  static bool register_natives(JNIEnv* env);

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static constexpr auto jni_get_relocations =
      getter<Handle, &QUOR::ELF::Binary::relocations, RelocationsIterator::Walk>;
  static constexpr auto jni_destroy = &Handle::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(
      static_native<"parse", "(Ljava/lang/String;)Lquor/elf/Binary;", &Binary::jni_parse>(),
      native<"getRelocations", "()Lquor/elf/Binary$RelocationsIterator;", jni_get_relocations>(),
      native<"destroy", "()V", jni_destroy>());
};

}  // namespace quor_jni::elf
