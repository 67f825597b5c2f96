#pragma once
#include <jni.h>

#include "QUOR/version.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni {

/// quor.Utils: which QUOR the bridge runs against, and the bridge's own version.
class Utils {
 public:
  static constexpr auto kClass = jni::Class{"quor/Utils"};

  /// quor.Utils.Version, a value class of four longs.
  class Version {
   public:
    static constexpr auto kClass =
        jni::Class{"quor/Utils$Version", jni::Constructor{jlong{}, jlong{}, jlong{}, jlong{}}};
    static jobject create(JNIEnv* env, const QUOR::quor_version_t& version);
  };

  static jboolean jni_is_extended(JNIEnv* env, jclass cls);
  static jstring jni_get_extended_version_info(JNIEnv* env, jclass cls);
  static jobject jni_get_extended_version(JNIEnv* env, jclass cls);
  static jobject jni_get_version(JNIEnv* env, jclass cls);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"isExtended", &Utils::jni_is_extended>(),
              static_native<"getExtendedVersionInfo", &Utils::jni_get_extended_version_info>(),
              static_native<"getExtendedVersion", &Utils::jni_get_extended_version, Version()>(),
              static_native<"getVersion", &Utils::jni_get_version, Version()>());
};

}  // namespace quor_jni
