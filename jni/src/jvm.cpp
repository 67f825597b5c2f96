#include <jni.h>

#ifndef _WIN32
#include <pthread.h>
#endif

#include <atomic>
#include <string>

#include "jni/class_ref.hpp"
#include "jni/jvm_ref.hpp"
#include "jni/thread_guard.hpp"

namespace jni {
namespace detail {

std::atomic<JavaVM*>& process_vm() {
  static std::atomic<JavaVM*> vm{nullptr};
  return vm;
}

constinit thread_local ThreadState tls_state = {nullptr, 0, false};

namespace {

// The loader of our Java classes and its loadClass(String), kept together by
// SetLoadingClassLoader.
std::atomic<jobject> loading_class_loader{nullptr};
std::atomic<jmethodID> load_class_method{nullptr};

void DetachIfAttachedHere() {
  if (!tls_state.attached_here) return;
  if (JavaVM* vm = GetJavaVm()) vm->DetachCurrentThread();
  tls_state = {nullptr, 0, false};
}

#ifdef _WIN32
struct DetachAtExit {
  bool armed = false;
  ~DetachAtExit() {
    if (armed) DetachIfAttachedHere();
  }
};

void DetachAtThreadExit() {
  thread_local DetachAtExit at_exit;
  at_exit.armed = true;
}
#else
// Through a pthread key's destructor rather than a thread_local's: the portable Linux
// bridge runs on glibc 2.17, which cannot run the thread_local destructors of a
// loaded library (__cxa_thread_atexit_impl came in 2.18).
class ExitKey {
 public:
  ExitKey() {
    valid_ = pthread_key_create(&key_, [](void*) { DetachIfAttachedHere(); }) == 0;
  }
  // A bridge that refused to load is unloaded: no thread may call into it at exit.
  ~ExitKey() {
    if (valid_) pthread_key_delete(key_);
  }
  ExitKey(const ExitKey&) = delete;
  ExitKey& operator=(const ExitKey&) = delete;
  void Arm() {
    if (valid_) pthread_setspecific(key_, &key_);
  }

 private:
  pthread_key_t key_{};
  bool valid_ = false;
};

void DetachAtThreadExit() {
  static ExitKey key;
  key.Arm();
}
#endif

// ClassLoader.loadClass loads and links a class but, unlike FindClass, does not
// initialise it: a lookup never waits for a static initialiser that another thread
// is running (one that may be waiting for the bridge to finish loading).
jclass LoadThroughLoadingClassLoader(JNIEnv* env, const char* name) {
  jobject loader = loading_class_loader.load(std::memory_order_acquire);
  jmethodID load_class = load_class_method.load(std::memory_order_acquire);
  if (loader == nullptr || load_class == nullptr) return nullptr;
  std::string dotted(name);
  for (char& c : dotted) {
    if (c == '/') c = '.';
  }
  jstring jname = env->NewStringUTF(dotted.c_str());
  if (jname == nullptr) return nullptr;
  auto cls = static_cast<jclass>(env->CallObjectMethod(loader, load_class, jname));
  env->DeleteLocalRef(jname);
  if (env->ExceptionCheck()) {
    if (cls) env->DeleteLocalRef(cls);
    return nullptr;
  }
  return cls;
}

}  // namespace

jclass LookupClass(const char* name) {
  JNIEnv* env = JniEnv::GetEnv();
  if (env == nullptr) return nullptr;
  // The kept loader first: it finds our classes from any thread (a thread the guard
  // attached sees only the system class loader through FindClass) without
  // initialising them. FindClass remains for a bridge whose loader is unknown.
  jclass local = LoadThroughLoadingClassLoader(env, name);
  if (local == nullptr) {
    if (env->ExceptionCheck()) env->ExceptionClear();
    local = env->FindClass(name);
  }
  if (local == nullptr) return nullptr;  // FindClass's error stays pending
  if (env->ExceptionCheck()) {           // a static initializer may have thrown
    env->DeleteLocalRef(local);
    return nullptr;
  }
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

jmethodID LookupMethod(jclass cls, const char* name, const char* signature, bool is_static) {
  JNIEnv* env = JniEnv::GetEnv();
  if (env == nullptr) return nullptr;
  jmethodID id = is_static ? env->GetStaticMethodID(cls, name, signature)
                           : env->GetMethodID(cls, name, signature);
  return env->ExceptionCheck() ? nullptr : id;
}

jfieldID LookupField(jclass cls, const char* name, const char* signature) {
  JNIEnv* env = JniEnv::GetEnv();
  if (env == nullptr) return nullptr;
  jfieldID id = env->GetFieldID(cls, name, signature);
  return env->ExceptionCheck() ? nullptr : id;
}

}  // namespace detail

void RecordJvmAndCurrentThread(JavaVM* vm) {
  detail::process_vm().store(vm, std::memory_order_release);
  ThreadGuard guard;  // records (or attaches) the loading thread
}

jobject GetLoadingClassLoader() {
  return detail::loading_class_loader.load(std::memory_order_acquire);
}

void SetLoadingClassLoader(JNIEnv* env, jobject loader) {
  if (loader == nullptr || GetLoadingClassLoader() != nullptr) return;
  // Not through the class cache, whose lookups use this very method. ClassLoader is
  // a bootstrap class, initialised before any application code ran.
  jclass loader_class = env->FindClass("java/lang/ClassLoader");
  if (loader_class == nullptr) return;
  jmethodID load_class =
      env->GetMethodID(loader_class, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  env->DeleteLocalRef(loader_class);
  if (load_class == nullptr) return;
  jobject global = env->NewGlobalRef(loader);
  if (global == nullptr) return;
  detail::load_class_method.store(load_class, std::memory_order_release);
  detail::loading_class_loader.store(global, std::memory_order_release);
}

void ThreadGuard::Enter() noexcept {
  JavaVM* vm = GetJavaVm();
  if (vm == nullptr) return;
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
    env = nullptr;
    // As a daemon: a native thread that happened to log must not keep the JVM from
    // exiting (DestroyJavaVM waits for every attached non-daemon thread).
    if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
      detail::tls_state.env = nullptr;
      return;
    }
    detail::tls_state.attached_here = true;
    detail::DetachAtThreadExit();
  }
  detail::tls_state.env = env;
}

}  // namespace jni
