#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/MachO/FatBinary.hpp"
#include "handle.hpp"
#include "iterator.hpp"
#include "jni/class.hpp"
#include "macho/Binary.hpp"

namespace quor_jni::macho {

/// quor.macho.FatBinary: the images of a thin or fat Mach-O file, which it owns.
class FatBinary {
 public:
  static constexpr jni::Class kClass{"quor/macho/FatBinary", jni::Constructor{"(J)V"},
                                     jni::Field{"impl", "J"}};
  using Handle = JNI<FatBinary, std::unique_ptr<QUOR::MachO::FatBinary>, "impl">;

  /// quor.macho.FatBinary$Iterator over the images, in fat-header order.
  class Iterator {
   public:
    static constexpr jni::Class kClass{"quor/macho/FatBinary$Iterator", jni::Constructor{"(J)V"},
                                       jni::Field{"impl", "J"}};
    using Walk = quor_jni::Iterator<Iterator, QUOR::MachO::FatBinary::it_binaries, Binary, "impl">;

    static bool register_natives(JNIEnv* env);
    static void jni_destroy(JNIEnv* env, jobject self);

    static const JNINativeMethod NATIVE_METHODS[3];
  };

  static bool register_natives(JNIEnv* env);

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static jobject jni_iterator(JNIEnv* env, jobject self);
  static void jni_destroy(JNIEnv* env, jobject self);

  static const JNINativeMethod NATIVE_METHODS[3];
};

}  // namespace quor_jni::macho
