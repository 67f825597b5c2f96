#include "sink/system_logger.hpp"

#include "java/string.hpp"
#include "jni/jni.hpp"

namespace quor_jni::logging {
namespace {

// System.getLogger finds its caller's module, and a native thread has no caller: the
// logger is asked of the LoggerFinder for the module of our own classes instead.
constexpr jni::Class kLoggerFinder{
    "java/lang/System$LoggerFinder",
    jni::StaticMethod{"getLoggerFinder", "()Ljava/lang/System$LoggerFinder;"},
    jni::Method{"getLogger", "(Ljava/lang/String;Ljava/lang/Module;)Ljava/lang/System$Logger;"}};
constexpr jni::Class kQuorLoader{"quor/Loader"};
constexpr jni::Class kJavaLangClass{"java/lang/Class",
                                    jni::Method{"getModule", "()Ljava/lang/Module;"}};
constexpr jni::Class kLogger{
    "java/lang/System$Logger",
    jni::Method{"log", "(Ljava/lang/System$Logger$Level;Ljava/lang/String;)V"}};
constexpr jni::Class kLevel{
    "java/lang/System$Logger$Level",
    jni::StaticMethod{"valueOf", "(Ljava/lang/String;)Ljava/lang/System$Logger$Level;"}};

/// A global reference to what `make` returns (a local reference), made once; null
/// while it cannot be made, with the JVM's exception cleared.
template <class Make>
jobject kept(jni::DoubleLockedValue<jobject>& cache, JNIEnv* env, Make&& make) {
  return cache.LoadAndMaybeInit([&]() -> jobject {
    jni::LocalRef<jobject> local(make());
    if (env->ExceptionCheck() || !local) {
      env->ExceptionClear();
      return nullptr;
    }
    return env->NewGlobalRef(local.get());
  });
}

jobject logger(JNIEnv* env) {
  static jni::DoubleLockedValue<jobject> cache;
  return kept(cache, env, [env]() -> jobject {
    jclass finder_class = jni::ClassRef<kLoggerFinder>();
    jmethodID get_finder =
        finder_class ? jni::StaticMethodId<kLoggerFinder, "getLoggerFinder">() : nullptr;
    jmethodID get_logger = get_finder ? jni::MethodId<kLoggerFinder, "getLogger">() : nullptr;
    jclass ours = get_logger ? jni::ClassRef<kQuorLoader>() : nullptr;
    jmethodID get_module = ours ? jni::MethodId<kJavaLangClass, "getModule">() : nullptr;
    if (get_module == nullptr) return nullptr;
    jni::LocalRef<jobject> module(env->CallObjectMethod(ours, get_module));
    if (env->ExceptionCheck() || !module) return nullptr;
    jni::LocalRef<jobject> finder(env->CallStaticObjectMethod(finder_class, get_finder));
    if (env->ExceptionCheck() || !finder) return nullptr;
    jni::LocalRef<jstring> name(java::lang::to_java_string(env, "quor"));
    return name ? env->CallObjectMethod(finder.get(), get_logger, name.get(), module.get())
                : nullptr;
  });
}

/// The System.Logger.Level constant `name`, kept once per level.
template <size_t kIndex>
jobject level_constant(JNIEnv* env, const char* name) {
  static jni::DoubleLockedValue<jobject> cache;
  return kept(cache, env, [env, name]() -> jobject {
    jclass cls = jni::ClassRef<kLevel>();
    jmethodID value_of = cls ? jni::StaticMethodId<kLevel, "valueOf">() : nullptr;
    if (value_of == nullptr) return nullptr;
    jni::LocalRef<jstring> text(java::lang::to_java_string(env, name));
    return text ? env->CallStaticObjectMethod(cls, value_of, text.get()) : nullptr;
  });
}

jobject level_for(JNIEnv* env, int level) {
  switch (level) {
    case 0: return level_constant<0>(env, "TRACE");
    case 1: return level_constant<1>(env, "DEBUG");
    case 2: return level_constant<2>(env, "INFO");
    case 3: return level_constant<3>(env, "WARNING");
    case 4:
    case 5: return level_constant<4>(env, "ERROR");
    default: return nullptr;
  }
}

}  // namespace

void log_to_system_logger(JNIEnv* env, int level, std::string_view text) {
  jobject target = logger(env);
  jobject constant = target ? level_for(env, level) : nullptr;
  jmethodID log = constant ? jni::MethodId<kLogger, "log">() : nullptr;
  if (log == nullptr) {
    env->ExceptionClear();
    return;
  }
  jni::LocalRef<jstring> message(java::lang::to_java_string(env, text));
  if (!message) {
    env->ExceptionClear();
    return;
  }
  env->CallVoidMethod(target, log, constant, message.get());
  if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace quor_jni::logging
