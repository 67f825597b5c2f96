#include "registration.hpp"

#include <vector>

#include "logging/log.hpp"

namespace quor_jni {

namespace {
// Filled only while JNI_OnLoad runs, on its thread.
std::vector<jclass>& registered_classes() {
  static std::vector<jclass> classes;
  return classes;
}
}  // namespace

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
  registered_classes().push_back(cls);
  return true;
}

}  // namespace detail

bool log_registered(const char* name) {
  logging::debug("'{}' registered", name);
  return true;
}

void unregister_all(JNIEnv* env) {
  for (jclass cls : registered_classes()) env->UnregisterNatives(cls);
  registered_classes().clear();
}

}  // namespace quor_jni
