#pragma once
#include <jni.h>

#include "QUOR/ELF/Binary.hpp"
#include "iterator.hpp"
#include "jni/class.hpp"

namespace quor_jni::elf {

class Relocation;

/// quor.elf.Binary: a parsed ELF file, owned through the generic binary handle.
class Binary {
 public:
  static constexpr jni::Class kClass{"quor/elf/Binary", jni::Constructor{"(J)V"}};

  /// quor.elf.Binary$RelocationsIterator over the binary's relocations.
  class RelocationsIterator {
   public:
    static constexpr jni::Class kClass{"quor/elf/Binary$RelocationsIterator",
                                       jni::Constructor{"(J)V"}, jni::Field{"impl", "J"}};
    using Walk =
        Iterator<RelocationsIterator, QUOR::ELF::Binary::it_relocations, Relocation, "impl">;

    static bool register_natives(JNIEnv* env);
    static void jni_destroy(JNIEnv* env, jobject self);

    static const JNINativeMethod NATIVE_METHODS[3];
  };

  static bool register_natives(JNIEnv* env);

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static jobject jni_get_relocations(JNIEnv* env, jobject self);
  static void jni_destroy(JNIEnv* env, jobject self);

  static const JNINativeMethod NATIVE_METHODS[3];
};

}  // namespace quor_jni::elf
