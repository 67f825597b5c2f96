#pragma once
// Reading a Java enum argument by its ordinal.
#include <jni.h>

#include <optional>

#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/thread_guard.hpp"

namespace java::lang {

struct EnumClass {
  static constexpr auto kClass = jni::Class{"java/lang/Enum", jni::Method{"ordinal", "()I"}};
};

/// A constant of the Java enum that E describes.
template <class E>
struct Enum {
  /// The constant's ordinal(); nothing for a null constant or a failed call.
  static std::optional<int> ordinal(jobject constant) {
    if (constant == nullptr) return std::nullopt;
    jmethodID method = jni::MethodId<EnumClass::kClass, "ordinal">();
    if (method == nullptr) return std::nullopt;
    JNIEnv* env = jni::JniEnv::GetEnv();
    const jint value = env->CallIntMethod(constant, method);
    if (env->ExceptionCheck()) return std::nullopt;
    return value;
  }
};

}  // namespace java::lang
