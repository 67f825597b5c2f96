// libquor-jni-probe.so: a test-only JNI library that lets Java tests reach parts of
// the bridge no public Java method exposes (logging at a chosen level, the Java
// helpers). It is loaded after the bridge and shares its QUOR and logger.
#include <jni.h>
#include <spdlog/spdlog.h>

#include <string>

#include "QUOR/logging.hpp"
#include "java/string.hpp"
#include "jni/jni.hpp"
#include "logging/log.hpp"
#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::testing {

struct Probe {
  static constexpr jni::Class kClass{"quor/testing/Probe"};

  // Logs through QUOR's named logger, as QUOR's own code would.
  static void jni_log(JNIEnv* env, jclass, jint level, jstring text) {
    auto message = java::lang::to_native_string(env, text);
    QUOR::logging::named::log(logging::kLoggerName, static_cast<QUOR::logging::LEVEL>(level),
                              message.value_or(""));
  }

  // Logs straight through the spdlog logger at an spdlog level (0 trace .. 6 off),
  // so that every value the sink can see is reachable.
  static void jni_log_spdlog(JNIEnv* env, jclass, jint level, jstring text) {
    auto message = java::lang::to_native_string(env, text).value_or("");
    if (auto logger = spdlog::get(logging::kLoggerName)) {
      logger->log(static_cast<spdlog::level::level_enum>(level), std::string_view(message));
    }
  }

  static void jni_set_level(JNIEnv*, jclass, jint level) {
    QUOR::logging::named::set_level(logging::kLoggerName, static_cast<QUOR::logging::LEVEL>(level));
  }

  static jint jni_get_level(JNIEnv*, jclass) {
    auto logger = spdlog::get(logging::kLoggerName);
    return logger ? static_cast<jint>(logger->level()) : -1;
  }

  static inline const JNINativeMethod NATIVE_METHODS[] = {
      native<"log", "(ILjava/lang/String;)V", &jni_log>(),
      native<"logSpdlog", "(ILjava/lang/String;)V", &jni_log_spdlog>(),
      native<"setLevel", "(I)V", &jni_set_level>(),
      native<"getSpdlogLevel", "()I", &jni_get_level>(),
  };
};

}  // namespace quor_jni::testing

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  static jni::JvmRef<jni::kDefaultJvm> jvm(vm);
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  using quor_jni::testing::Probe;
  return quor_jni::register_table<Probe::kClass>(env, Probe::NATIVE_METHODS) ? JNI_VERSION_1_6
                                                                             : JNI_ERR;
}
