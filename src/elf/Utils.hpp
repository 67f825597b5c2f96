/*
 * Declares the static Java test for ELF files and its registration table.
 */
#pragma once
#include <jni.h>

#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::elf {

/// quor.elf.Utils: the ELF format test.
class Utils {
 public:
  // No constructor or impl field: the one native is static.
  static constexpr jni::Class kClass{"quor/elf/Utils"};

  static jboolean jni_is_elf(JNIEnv* env, jclass cls, jstring path);

  static inline const auto NATIVE_METHODS = natives(static_native<"isELF", &Utils::jni_is_elf>());
};

}  // namespace quor_jni::elf
