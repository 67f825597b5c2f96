#pragma once
#include <jni.h>

#include "QUOR/MachO/Binary.hpp"
#include "jni/class.hpp"

namespace quor_jni::macho {

/// quor.macho.Binary: one Mach-O image through the generic binary handle, owned when
/// parsed from a thin file, borrowed when it is a slice of a fat binary.
class Binary {
 public:
  static constexpr jni::Class kClass{"quor/macho/Binary", jni::Constructor{"(J)V"}};

  /// A new quor.macho.Binary borrowing `binary`.
  static jobject wrap(QUOR::MachO::Binary& binary);

  static bool register_natives(JNIEnv* env);

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static jobject jni_get_header(JNIEnv* env, jobject self);
  static void jni_destroy(JNIEnv* env, jobject self);

  static const JNINativeMethod NATIVE_METHODS[3];
};

}  // namespace quor_jni::macho
