// The bridge's only export: JNI_OnLoad, run once when Java loads the library.
#include <jni.h>

#include <memory>

#include "jni/jni.hpp"
#include "logging/log.hpp"
#include "platform/stay_loaded.hpp"
#include "registered_classes.hpp"
#include "registration.hpp"
#include "sink/setup.hpp"

namespace quor_jni {
namespace {

constexpr auto kJavaLangClass =
    jni::Class{"java/lang/Class", jni::Method{"getClassLoader", "()Ljava/lang/ClassLoader;"}};

// Keeps the loader of our Java classes: every class lookup goes through it, from
// any thread (FindClass on a thread that the guard attached sees only the system
// class loader), and without initialising the class. Registration must not wait
// for a static initialiser of ours: that initialiser may be waiting, on another
// thread, for the bridge to finish loading. The loader is asked of quor/Loader,
// which is loading the bridge: FindClass finds it initialised already.
void remember_class_loader(JNIEnv* env) {
  jni::LocalRef<jclass> loader_class(env->FindClass("quor/Loader"));
  jmethodID get_loader = loader_class ? jni::MethodId<kJavaLangClass, "getClassLoader">() : nullptr;
  jni::LocalRef<jobject> loader(get_loader ? env->CallObjectMethod(loader_class.get(), get_loader)
                                           : nullptr);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();  // lookups fall back to FindClass
    return;
  }
  jni::SetLoadingClassLoader(env, loader.get());
}

jint on_load(JavaVM* vm) {
  static std::unique_ptr<jni::JvmRef<jni::kDefaultJvm>> jvm;
  if (!jvm) jvm = std::make_unique<jni::JvmRef<jni::kDefaultJvm>>(vm);

  logging::setup();

  JNIEnv* env = nullptr;
  const jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (status == JNI_EDETACHED) {
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return JNI_ERR;
  } else if (status != JNI_OK) {
    return JNI_ERR;
  }

  jni::ThreadGuard guard;
  // Never unloaded, also when it refuses to load: what it arranged to run at thread or
  // process exit must find its code there.
  platform::stay_loaded();
  remember_class_loader(env);
  if (!RegisteredClasses::register_all(env)) {
    unregister_all(env);
    logging::uninstall();
    return JNI_ERR;
  }
  OwnClasses::register_present(env);
  return JNI_VERSION_1_6;
}

}  // namespace
}  // namespace quor_jni

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  try {
    return quor_jni::on_load(vm);
  } catch (...) {
    return JNI_ERR;
  }
}
