#include "destroyed_use.hpp"

#include <optional>
#include <string>

#include "java/string.hpp"
#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/local_ref.hpp"
#include "logging/log.hpp"

namespace quor_jni::detail {

namespace {

constexpr auto kThrowable =
    jni::Class{"java/lang/Throwable", jni::Constructor{"()V"},
               jni::Method{"getStackTrace", "()[Ljava/lang/StackTraceElement;"}};
constexpr auto kStackTraceElement =
    jni::Class{"java/lang/StackTraceElement", jni::Method{"getClassName", "()Ljava/lang/String;"},
               jni::Method{"getMethodName", "()Ljava/lang/String;"}};

template <jni::metaprogramming::StringLiteral kMethod>
std::optional<std::string> text_of(JNIEnv* env, jobject frame) {
  jmethodID method = jni::MethodId<kStackTraceElement, kMethod>();
  if (method == nullptr) return std::nullopt;
  jni::LocalRef<jstring> text(static_cast<jstring>(env->CallObjectMethod(frame, method)));
  if (env->ExceptionCheck() || !text) return std::nullopt;
  return java::lang::to_native_string(env, text.get());
}

/// "quor.pe.LoadConfiguration.getSize": the Java method whose native is running,
/// the top frame of the calling thread's stack.
std::optional<std::string> running_java_method(JNIEnv* env) {
  jclass throwable = jni::ClassRef<kThrowable>();
  jmethodID init = throwable ? jni::ConstructorId<kThrowable>() : nullptr;
  jmethodID get_stack_trace = init ? jni::MethodId<kThrowable, "getStackTrace">() : nullptr;
  if (get_stack_trace == nullptr) return std::nullopt;
  jni::LocalRef<jobject> here(env->NewObject(throwable, init));
  if (!here) return std::nullopt;
  jni::LocalRef<jobjectArray> frames(
      static_cast<jobjectArray>(env->CallObjectMethod(here.get(), get_stack_trace)));
  if (env->ExceptionCheck() || !frames || env->GetArrayLength(frames.get()) == 0) {
    return std::nullopt;
  }
  jni::LocalRef<jobject> top(env->GetObjectArrayElement(frames.get(), 0));
  if (env->ExceptionCheck() || !top) return std::nullopt;
  auto class_name = text_of<"getClassName">(env, top.get());
  auto method_name = class_name ? text_of<"getMethodName">(env, top.get()) : std::nullopt;
  if (!method_name) return std::nullopt;
  return *class_name + "." + *method_name;
}

}  // namespace

void log_destroyed_use(JNIEnv* env, const char* family) {
  // Nothing may be called with an exception pending, and the caller's must stay.
  if (env->ExceptionCheck()) return;
  const std::optional<std::string> method = running_java_method(env);
  if (env->ExceptionCheck()) env->ExceptionClear();  // only ours: none was pending before
  logging::warn(
      "{}() was called on a destroyed object: it answers its default. Later calls on destroyed "
      "objects of '{}' are not logged",
      method ? *method : std::string("a method of '") + family + "'", family);
}

}  // namespace quor_jni::detail
