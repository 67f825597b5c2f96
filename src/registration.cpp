#include "registration.hpp"

#include <string>
#include <vector>

#include "java/string.hpp"
#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/local_ref.hpp"
#include "logging/log.hpp"

namespace quor_jni {

namespace {
// Filled only while JNI_OnLoad runs, on its thread.
std::vector<jclass>& registered_classes() {
  static std::vector<jclass> classes;
  return classes;
}
constexpr jni::Class kThrowable{"java/lang/Throwable",
                                jni::Method{"toString", "()Ljava/lang/String;"}};

// What the JVM says of the pending exception (its toString(), which names the class or
// the method that failed), once it is cleared; nothing can be called before.
std::string take_exception_text(JNIEnv* env) {
  jni::LocalRef<jthrowable> thrown(env->ExceptionOccurred());
  if (!thrown) return "no exception";
  env->ExceptionClear();
  jmethodID to_string = jni::MethodId<kThrowable, "toString">();
  jni::LocalRef<jstring> text(
      to_string ? static_cast<jstring>(env->CallObjectMethod(thrown.get(), to_string)) : nullptr);
  if (env->ExceptionCheck() || !text) {
    env->ExceptionClear();
    return "an exception without a readable message";
  }
  auto native = java::lang::to_native_string(env, text.get());
  if (!native) env->ExceptionClear();
  return native ? *native : "an exception without a readable message";
}

}  // namespace

namespace detail {

bool register_table(JNIEnv* env, jclass cls, const char* name, const JNINativeMethod* methods,
                    size_t count) {
  if (cls == nullptr) {
    const std::string why = take_exception_text(env);
    logging::error("class '{}' not found; its native methods are not registered: {}", name, why);
    return false;
  }
  if (env->RegisterNatives(cls, methods, static_cast<jint>(count)) != JNI_OK) {
    const std::string why = take_exception_text(env);
    logging::error("registering the native methods of '{}' failed: {}", name, why);
    return false;
  }
  registered_classes().push_back(cls);
  return true;
}

void Announcements::registered(const char* name, size_t nested) {
  if (nested > 0) {
    waiting_.push_back({name, nested});
    return;
  }
  logging::debug("'{}' registered", name);
  // A class announced after its nested ones counts, once announced, as one of its
  // own owner's.
  while (!waiting_.empty() && --waiting_.back().left == 0) {
    logging::debug("'{}' registered", waiting_.back().name);
    waiting_.pop_back();
  }
}

}  // namespace detail

void unregister_all(JNIEnv* env) {
  for (jclass cls : registered_classes()) env->UnregisterNatives(cls);
  registered_classes().clear();
}

}  // namespace quor_jni
