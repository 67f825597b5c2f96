#include <jni.h>

#include "java/string.hpp"
#include "jni/jni.hpp"
#include "logging/Msg.hpp"
#include "logging/ghidra_sink.hpp"

namespace quor_jni::logging {
namespace {

using ghidra::util::Msg;

// spdlog level (trace 0 ... critical 5) to the Msg method that shows it.
jmethodID method_for_level(int level) {
  switch (level) {
    case 0: return jni::StaticMethodId<Msg::kClass, "trace">();
    case 1: return jni::StaticMethodId<Msg::kClass, "debug">();
    case 2: return jni::StaticMethodId<Msg::kClass, "info">();
    case 3: return jni::StaticMethodId<Msg::kClass, "warn">();
    case 4:
    case 5: return jni::StaticMethodId<Msg::kClass, "error">();
    default: return nullptr;
  }
}

}  // namespace

void forward_to_ghidra(int level, std::string_view originator, std::string_view text) {
  if (level < 0 || level > 5) return;  // off, or unknown
  jni::ThreadGuard guard;
  JNIEnv* env = jni::JniEnv::GetEnv();
  if (env == nullptr) return;
  // No JNI call is allowed while an exception is pending; the record is lost.
  if (env->ExceptionCheck()) return;

  jclass msg = jni::ClassRef<Msg::kClass>();
  jmethodID method = msg ? method_for_level(level) : nullptr;
  if (method == nullptr) {
    env->ExceptionClear();  // no ghidra.util.Msg here: drop the record
    return;
  }
  // A string the heap cannot hold leaves an OutOfMemoryError pending: check before
  // the next JNI call.
  jni::LocalRef<jstring> jtext(java::lang::to_java_string(env, text));
  if (!jtext) {
    env->ExceptionClear();
    return;
  }
  jni::LocalRef<jstring> jorigin(java::lang::to_java_string(env, originator));
  if (!jorigin) {
    env->ExceptionClear();
    return;
  }
  env->CallStaticVoidMethod(msg, method, jorigin.get(), jtext.get());
  // A failing Msg must not leave the bridge's caller with an exception it did not
  // cause, nor let the bridge go on calling JNI with one pending.
  if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace quor_jni::logging
