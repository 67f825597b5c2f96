#include <jni.h>

#include <atomic>

#include "java/string.hpp"
#include "jni/jni.hpp"
#include "sink/Msg.hpp"
#include "sink/ghidra_sink.hpp"
#include "sink/system_logger.hpp"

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

enum class Channel { kUnknown, kMsg, kSystemLogger };

// Where records go, decided by the first one: ghidra.util.Msg when the bridge's class
// loader has it, else System.Logger. Decided once, so that a JVM without Msg does not
// look for it again on every record.
std::atomic<Channel> channel{Channel::kUnknown};

jclass msg_class(JNIEnv* env) {
  Channel seen = channel.load(std::memory_order_acquire);
  if (seen == Channel::kSystemLogger) return nullptr;
  jclass msg = jni::ClassRef<Msg::kClass>();
  if (msg == nullptr) {
    env->ExceptionClear();
    channel.store(Channel::kSystemLogger, std::memory_order_release);
  } else if (seen == Channel::kUnknown) {
    channel.store(Channel::kMsg, std::memory_order_release);
  }
  return msg;
}

}  // namespace

void forward_to_java(int level, std::string_view originator, std::string_view text) {
  if (level < 0 || level > 5) return;  // off, or unknown
  jni::ThreadGuard guard;
  JNIEnv* env = jni::JniEnv::GetEnv();
  if (env == nullptr) return;
  // No JNI call is allowed while an exception is pending; the record is lost.
  if (env->ExceptionCheck()) return;

  jclass msg = msg_class(env);
  if (msg == nullptr) {
    log_to_system_logger(env, level, text);
    return;
  }
  jmethodID method = method_for_level(level);
  if (method == nullptr) {
    env->ExceptionClear();  // a Msg without that method: drop the record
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
