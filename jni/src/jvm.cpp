#include <jni.h>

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

constinit thread_local ThreadState tls_state
    __attribute__((tls_model("initial-exec"))) = {nullptr, 0, false};

namespace {

std::atomic<jobject> loading_class_loader{nullptr};

ThreadLocalGuardDestructor& thread_destructor() {
  thread_local ThreadLocalGuardDestructor destructor;
  return destructor;
}

constexpr Class kClassLoader{"java/lang/ClassLoader",
                             Method{"loadClass", "(Ljava/lang/String;)Ljava/lang/Class;"}};

// Threads that the guard attached see only the system class loader through
// FindClass; ask the loader that loaded the bridge instead.
jclass LoadThroughLoadingClassLoader(JNIEnv* env, const char* name) {
  jobject loader = loading_class_loader.load(std::memory_order_acquire);
  if (loader == nullptr) return nullptr;
  jmethodID load_class = MethodId<kClassLoader, "loadClass">();
  if (load_class == nullptr) return nullptr;
  std::string dotted(name);
  for (char& c : dotted) {
    if (c == '/') c = '.';
  }
  jstring jname = env->NewStringUTF(dotted.c_str());
  if (jname == nullptr) return nullptr;
  auto cls = static_cast<jclass>(env->CallObjectMethod(loader, load_class, jname));
  env->DeleteLocalRef(jname);
  if (env->ExceptionCheck()) return nullptr;
  return cls;
}

}  // namespace

jclass LookupClass(const char* name) {
  JNIEnv* env = JniEnv::GetEnv();
  if (env == nullptr) return nullptr;
  jclass local = env->FindClass(name);
  if (local == nullptr) {
    // Keep FindClass's error; put it back if the loader cannot help either.
    jthrowable failure = env->ExceptionOccurred();
    env->ExceptionClear();
    local = LoadThroughLoadingClassLoader(env, name);
    if (local == nullptr) {
      env->ExceptionClear();
      if (failure) env->Throw(failure);
      if (failure) env->DeleteLocalRef(failure);
      return nullptr;
    }
    if (failure) env->DeleteLocalRef(failure);
  }
  if (env->ExceptionCheck()) {  // a static initializer may have thrown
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
  detail::loading_class_loader.store(env->NewGlobalRef(loader), std::memory_order_release);
}

void ThreadGuard::Enter() noexcept {
  JavaVM* vm = GetJavaVm();
  if (vm == nullptr) return;
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
    env = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
      detail::tls_state.env = nullptr;
      return;
    }
    detail::tls_state.attached_here = true;
    detail::thread_destructor().Arm();
  }
  detail::tls_state.env = env;
}

ThreadLocalGuardDestructor::~ThreadLocalGuardDestructor() {
  if (!armed_ || !detail::tls_state.attached_here) return;
  if (JavaVM* vm = GetJavaVm()) vm->DetachCurrentThread();
  detail::tls_state = {nullptr, 0, false};
}

}  // namespace jni
