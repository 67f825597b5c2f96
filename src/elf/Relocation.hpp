#pragma once
#include <jni.h>

#include "QUOR/ELF/Relocation.hpp"
#include "jni/class.hpp"

namespace quor_jni::elf {

/// quor.elf.Relocation, a quor.generic.Relocation borrowed from an ELF binary.
class Relocation {
 public:
  static constexpr jni::Class kClass{"quor/elf/Relocation", jni::Constructor{"(J)V"}};

  /// A new quor.elf.Relocation borrowing `relocation`.
  static jobject wrap(QUOR::ELF::Relocation& relocation);

  static bool register_natives(JNIEnv* env);
  static void jni_destroy(JNIEnv* env, jobject self);

  static const JNINativeMethod NATIVE_METHODS[1];
};

}  // namespace quor_jni::elf
