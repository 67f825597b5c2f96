#pragma once
#include <jni.h>

#include "QUOR/MachO/EnumToString.hpp"
#include "QUOR/MachO/Header.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "jni_enum.hpp"

namespace quor_jni::macho {

/// quor.macho.Header: the header of a Mach-O image, borrowed from its binary.
class Header {
 public:
  static constexpr jni::Class kClass{"quor/macho/Header", jni::Constructor{"(J)V"},
                                     jni::Field{"impl", "J"}};
  using Handle = JNI<Header, QUOR::MachO::Header*, "impl">;
  using CpuType = JNIEnum<QUOR::MachO::Header::CPU_TYPE, "quor/macho/Header$CpuType">;
  using FileType = JNIEnum<QUOR::MachO::Header::FILE_TYPE, "quor/macho/Header$FileType">;

  /// A new quor.macho.Header borrowing `header`.
  static jobject wrap(QUOR::MachO::Header& header) { return Handle::create<Header>(header); }

  static bool register_natives(JNIEnv* env);

  static jobject jni_get_cpu_type(JNIEnv* env, jobject self);
  static jobject jni_get_file_type(JNIEnv* env, jobject self);
  static jint jni_get_cpu_sub_type(JNIEnv* env, jobject self);
  static void jni_destroy(JNIEnv* env, jobject self);

  static const JNINativeMethod NATIVE_METHODS[4];
};

}  // namespace quor_jni::macho
