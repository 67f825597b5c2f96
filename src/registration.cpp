#include "registration.hpp"

#include "logging/log.hpp"

namespace quor_jni {

namespace detail {

bool register_table(JNIEnv* env, jclass cls, const char* name, const JNINativeMethod* methods,
                    size_t count) {
  if (cls == nullptr) {
    env->ExceptionClear();
    logging::error("class '{}' not found; its native methods are not registered", name);
    return false;
  }
  if (env->RegisterNatives(cls, methods, static_cast<jint>(count)) != JNI_OK) {
    env->ExceptionClear();
    logging::error("registering the native methods of '{}' failed", name);
    return false;
  }
  return true;
}

}  // namespace detail

bool log_registered(const char* name) {
  logging::debug("'{}' registered", name);
  return true;
}

}  // namespace quor_jni
