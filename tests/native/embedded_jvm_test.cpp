// The bridge inside a JVM that a C++ program created, for what Java code cannot
// show: native threads the JVM does not know, and a JVM without ghidra.util.Msg.
//   embedded_jvm_tests --with-msg | --without-msg | --own-loader | --small-heap | --partial
//                      | --mismatched | --daemon-exit
#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QUOR/logging.hpp"

namespace {

JavaVM* g_vm = nullptr;
// In --own-loader mode, the class loader that holds quor.jar and the Msg stub.
jobject g_loader = nullptr;

JNIEnv* main_env() {
  JNIEnv* env = nullptr;
  g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  return env;
}

// Clears (and prints) a pending exception; -Xcheck:jni wants every call that can
// throw followed by a check, in test code too.
template <class T>
T checked(JNIEnv* env, T value) {
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
  return value;
}

// A class of quor.jar or the Msg stub, wherever this mode put them.
jclass find_class(JNIEnv* env, const char* slashed) {
  if (g_loader == nullptr) return checked(env, env->FindClass(slashed));
  std::string dotted(slashed);
  for (char& c : dotted) {
    if (c == '/') c = '.';
  }
  jclass loader_class = env->GetObjectClass(g_loader);
  jmethodID load =
      env->GetMethodID(loader_class, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  jstring name = env->NewStringUTF(dotted.c_str());
  auto cls = static_cast<jclass>(checked(env, env->CallObjectMethod(g_loader, load, name)));
  env->DeleteLocalRef(name);
  env->DeleteLocalRef(loader_class);
  return cls;
}

std::string java_string(JNIEnv* env, jobject s) {
  if (s == nullptr) return "<null>";
  const char* chars = env->GetStringUTFChars(static_cast<jstring>(s), nullptr);
  std::string out(chars);
  env->ReleaseStringUTFChars(static_cast<jstring>(s), chars);
  return out;
}

int java_thread_count(JNIEnv* env) {
  jclass thread = env->FindClass("java/lang/Thread");
  jmethodID all = env->GetStaticMethodID(thread, "getAllStackTraces", "()Ljava/util/Map;");
  jobject map = checked(env, env->CallStaticObjectMethod(thread, all));
  jclass map_class = env->FindClass("java/util/Map");
  jint size = checked(env, env->CallIntMethod(map, env->GetMethodID(map_class, "size", "()I")));
  env->DeleteLocalRef(map);
  env->DeleteLocalRef(map_class);
  env->DeleteLocalRef(thread);
  return size;
}

// (level, message) of every record the stand-in Msg received.
std::vector<std::pair<std::string, std::string>> msg_records(JNIEnv* env) {
  std::vector<std::pair<std::string, std::string>> out;
  jclass msg = find_class(env, "ghidra/util/Msg");
  jobject list =
      checked(env, env->CallStaticObjectMethod(
                       msg, env->GetStaticMethodID(msg, "records", "()Ljava/util/List;")));
  jclass list_class = env->FindClass("java/util/List");
  jclass record = find_class(env, "ghidra/util/Msg$Record");
  jfieldID level = env->GetFieldID(record, "level", "Ljava/lang/String;");
  jfieldID message = env->GetFieldID(record, "message", "Ljava/lang/Object;");
  jint n = checked(env, env->CallIntMethod(list, env->GetMethodID(list_class, "size", "()I")));
  jmethodID get = env->GetMethodID(list_class, "get", "(I)Ljava/lang/Object;");
  for (jint i = 0; i < n; ++i) {
    jobject r = checked(env, env->CallObjectMethod(list, get, i));
    jobject l = env->GetObjectField(r, level);
    jobject m = env->GetObjectField(r, message);
    out.emplace_back(java_string(env, l), java_string(env, m));
    env->DeleteLocalRef(l);
    env->DeleteLocalRef(m);
    env->DeleteLocalRef(r);
  }
  env->DeleteLocalRef(list);
  env->DeleteLocalRef(list_class);
  env->DeleteLocalRef(record);
  env->DeleteLocalRef(msg);
  return out;
}

bool has_record(JNIEnv* env, const std::string& level, const std::string& message) {
  for (auto& r : msg_records(env)) {
    if (r.first == level && r.second == message) return true;
  }
  return false;
}

// Whether a record of `level` holds every one of `parts`.
bool has_record_containing(JNIEnv* env, const std::string& level,
                           const std::vector<std::string>& parts) {
  for (auto& r : msg_records(env)) {
    bool all = r.first == level;
    for (const auto& part : parts) all = all && r.second.find(part) != std::string::npos;
    if (all) return true;
  }
  for (auto& r : msg_records(env))
    std::fprintf(stderr, "record %s: %s\n", r.first.c_str(), r.second.c_str());
  return false;
}

TEST(WithMsg, NativeThreadIsAttachedWhileLoggingAndDetachedWhenItEnds) {
  JNIEnv* env = main_env();
  const int before = java_thread_count(env);
  int during = -1;
  bool attached_after_logging = false;

  std::thread worker([&] {
    QUOR::logging::named::log("ghidra-quor", QUOR::logging::INFO, "from a native thread");
    JNIEnv* worker_env = nullptr;
    attached_after_logging =
        g_vm->GetEnv(reinterpret_cast<void**>(&worker_env), JNI_VERSION_1_6) == JNI_OK;
    if (attached_after_logging) during = java_thread_count(worker_env);
  });
  worker.join();

  EXPECT_TRUE(attached_after_logging);
  EXPECT_EQ(during, before + 1);
  EXPECT_EQ(java_thread_count(env), before) << "the guard did not detach the thread it attached";
  EXPECT_TRUE(has_record(env, "info", "from a native thread"));
  EXPECT_FALSE(env->ExceptionCheck());
}

TEST(WithMsg, ThreadAttachedByItsOwnerStaysAttached) {
  JNIEnv* env = main_env();
  bool still_attached = false;
  std::thread worker([&] {
    JNIEnv* worker_env = nullptr;
    ASSERT_EQ(g_vm->AttachCurrentThread(reinterpret_cast<void**>(&worker_env), nullptr), JNI_OK);
    QUOR::logging::named::log("ghidra-quor", QUOR::logging::INFO, "from an attached thread");
    still_attached = g_vm->GetEnv(reinterpret_cast<void**>(&worker_env), JNI_VERSION_1_6) == JNI_OK;
    g_vm->DetachCurrentThread();  // ours to detach, not the guard's
  });
  worker.join();
  EXPECT_TRUE(still_attached);
  EXPECT_TRUE(has_record(env, "info", "from an attached thread"));
}

TEST(WithMsg, RegistrationWasLogged) {
  EXPECT_TRUE(has_record(main_env(), "debug", "'quor/Utils' registered"));
}

TEST(WithoutMsg, LoggingOutsideGhidraLeavesNoException) {
  // The records go to System.Logger "quor" (LoggingWithoutMsgTest reads them).
  JNIEnv* env = main_env();
  QUOR::logging::named::log("ghidra-quor", QUOR::logging::ERR, "nobody listens");
  EXPECT_FALSE(env->ExceptionCheck());
  std::thread worker(
      [] { QUOR::logging::named::log("ghidra-quor", QUOR::logging::ERR, "nor here"); });
  worker.join();

  // The bridge still works.
  jclass utils = env->FindClass("quor/Utils");
  ASSERT_NE(utils, nullptr);
  jmethodID get_version = env->GetStaticMethodID(utils, "getVersion", "()Lquor/Utils$Version;");
  jobject version = checked(env, env->CallStaticObjectMethod(utils, get_version));
  ASSERT_FALSE(env->ExceptionCheck());
  ASSERT_NE(version, nullptr);
  jclass version_class = env->GetObjectClass(version);
  EXPECT_EQ(env->GetLongField(version, env->GetFieldID(version_class, "minor", "J")), 17);
}

TEST(OwnLoader, FirstLookupOnANativeThreadFindsMsgThroughTheBridgesLoader) {
  // Ghidra loads extensions through its own class loaders; a thread the guard
  // attaches sees only the system class loader, where neither quor nor Msg is.
  JNIEnv* env = main_env();
  std::thread worker([] {
    QUOR::logging::named::log("ghidra-quor", QUOR::logging::INFO, "first record, native thread");
  });
  worker.join();
  EXPECT_TRUE(has_record(env, "info", "first record, native thread"));
}

TEST(SmallHeap, ARecordTheHeapCannotHoldIsDroppedAndLoggingGoesOn) {
  // The message's Java string cannot be allocated: the sink must not make its next
  // JNI call (the originator's string) with that OutOfMemoryError pending.
  JNIEnv* env = main_env();
  QUOR::logging::named::log("ghidra-quor", QUOR::logging::ERR, std::string(32 << 20, 'x'));
  EXPECT_FALSE(env->ExceptionCheck());
  QUOR::logging::named::log("ghidra-quor", QUOR::logging::INFO, "after the large record");
  EXPECT_TRUE(has_record(env, "info", "after the large record"));
}

// What loading the bridge threw, in --partial mode.
std::string g_load_error;

// The class name of the pending exception, which is cleared; empty if none.
std::string take_exception(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  if (thrown == nullptr) return "";
  env->ExceptionClear();
  jclass cls = env->GetObjectClass(thrown);
  jclass class_class = env->FindClass("java/lang/Class");
  jobject name = checked(env, env->CallObjectMethod(cls, env->GetMethodID(class_class, "getName",
                                                                          "()Ljava/lang/String;")));
  std::string out = java_string(env, name);
  env->DeleteLocalRef(name);
  env->DeleteLocalRef(class_class);
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(thrown);
  return out;
}

TEST(Partial, ARefusedJavaSideIsLeftWithoutNativesInsteadOfDanglingOnes) {
  // quor.elf.Utils is missing: the bridge refuses to load and the JVM unloads it.
  // The natives registered before the failure must not point into the unloaded
  // code. Loading initialised none of our classes, so the first use of one runs
  // its initializer, whose new attempt to load the bridge is refused again: an
  // UnsatisfiedLinkError, not a crash.
  EXPECT_EQ(g_load_error, "java.lang.UnsatisfiedLinkError");
  JNIEnv* env = main_env();
  jclass utils = env->FindClass("quor/Utils");
  EXPECT_EQ(utils, nullptr);
  EXPECT_EQ(take_exception(env), "java.lang.UnsatisfiedLinkError");
  // Nor may QUOR keep a logger whose sink was unloaded with the bridge.
  QUOR::logging::named::log("ghidra-quor", QUOR::logging::ERR, "after the refusal");
  EXPECT_FALSE(env->ExceptionCheck());
  // The record says what the JVM said of the class.
  EXPECT_TRUE(has_record_containing(
      env, "error", {"class 'quor/elf/Utils' not found", "java.lang.NoClassDefFoundError"}));
}

TEST(Mismatched, TheRefusalSaysWhichMethodTheJvmDidNotFind) {
  // quor.elf.Utils.isELF takes a byte[] where the bridge's row says String.
  EXPECT_EQ(g_load_error, "java.lang.UnsatisfiedLinkError");
  EXPECT_TRUE(has_record_containing(main_env(), "error",
                                    {"registering the native methods of 'quor/elf/Utils' failed: ",
                                     "java.lang.NoSuchMethodError", "isELF"}));
}

TEST(DaemonExit, ALiveNativeThreadThatLoggedDoesNotHoldUpDestroyJavaVM) {
  // The thread logs (so the guard attaches it), then lives on until the process ends.
  std::promise<void> logged;
  std::promise<void> never;
  std::thread([&logged, forever = never.get_future()] {
    QUOR::logging::named::log("ghidra-quor", QUOR::logging::INFO, "from a thread that stays");
    logged.set_value();
    forever.wait();
  }).detach();
  logged.get_future().wait();

  // DestroyJavaVM waits for every non-daemon thread: with this one attached as such,
  // it would never return. The watchdog turns that into a failure.
  std::mutex mutex;
  std::condition_variable returned_cv;
  bool returned = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!returned_cv.wait_for(lock, std::chrono::minutes(2), [&] { return returned; })) {
      std::fprintf(stderr,
                   "DestroyJavaVM has not returned after 2 minutes: the attached "
                   "native thread holds up the JVM's exit\n");
      std::fflush(stderr);
      std::_Exit(1);
    }
  });
  const jint status = g_vm->DestroyJavaVM();
  {
    std::lock_guard<std::mutex> lock(mutex);
    returned = true;
  }
  returned_cv.notify_all();
  watchdog.join();
  g_vm = nullptr;
  EXPECT_EQ(status, JNI_OK);
}

// A URLClassLoader over quor.jar and the Msg stub, as an application would make.
jobject make_own_loader(JNIEnv* env) {
  jclass url = env->FindClass("java/net/URL");
  jmethodID url_init = env->GetMethodID(url, "<init>", "(Ljava/lang/String;)V");
  jobjectArray urls = env->NewObjectArray(2, url, nullptr);
  const std::string jars[] = {std::string("file:") + QUOR_JAR,
                              std::string("file:") + GHIDRA_MSG_STUB_JAR};
  for (int i = 0; i < 2; ++i) {
    jstring location = env->NewStringUTF(jars[i].c_str());
    jobject u = checked(env, env->NewObject(url, url_init, location));
    env->SetObjectArrayElement(urls, i, u);
    env->DeleteLocalRef(u);
    env->DeleteLocalRef(location);
  }
  jclass url_loader = env->FindClass("java/net/URLClassLoader");
  jobject loader = checked(
      env, env->NewObject(url_loader, env->GetMethodID(url_loader, "<init>", "([Ljava/net/URL;)V"),
                          urls));
  jobject global = loader ? env->NewGlobalRef(loader) : nullptr;
  env->DeleteLocalRef(loader);
  env->DeleteLocalRef(url_loader);
  env->DeleteLocalRef(urls);
  env->DeleteLocalRef(url);
  return global;
}

enum class Mode { with_msg, without_msg, own_loader, small_heap, partial, mismatched, daemon_exit };

bool start_jvm(Mode mode) {
  std::string classpath = "-Djava.class.path=";
  if (mode == Mode::partial) {
    classpath += QUOR_PARTIAL_JAR;
  } else if (mode == Mode::mismatched) {
    classpath += QUOR_MISMATCHED_JAR;
  } else if (mode != Mode::own_loader) {
    classpath += QUOR_JAR;
  }
  if (mode == Mode::with_msg || mode == Mode::small_heap || mode == Mode::partial ||
      mode == Mode::mismatched) {
    classpath += std::string(":") + GHIDRA_MSG_STUB_JAR;
  }
  std::string bridge = std::string("-Dquor.jni.path=") + BRIDGE_PATH;
  JavaVMOption options[] = {{const_cast<char*>(classpath.c_str()), nullptr},
                            {const_cast<char*>(bridge.c_str()), nullptr},
                            {const_cast<char*>("-Xcheck:jni"), nullptr},
                            {const_cast<char*>("-Xmx16m"), nullptr}};
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = mode == Mode::small_heap ? 4 : 3;
  args.options = options;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return false;

  if (mode == Mode::own_loader && (g_loader = make_own_loader(env)) == nullptr) return false;
  jclass loader = find_class(env, "quor/Loader");
  if (loader == nullptr) return false;
  env->CallStaticVoidMethod(loader, env->GetStaticMethodID(loader, "load", "()V"));
  if (mode == Mode::partial || mode == Mode::mismatched) {
    g_load_error = take_exception(env);
  } else if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    return false;
  }
  env->DeleteLocalRef(loader);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string flag = argc > 1 ? argv[1] : "--with-msg";
  const Mode mode = flag == "--without-msg"   ? Mode::without_msg
                    : flag == "--own-loader"  ? Mode::own_loader
                    : flag == "--small-heap"  ? Mode::small_heap
                    : flag == "--partial"     ? Mode::partial
                    : flag == "--mismatched"  ? Mode::mismatched
                    : flag == "--daemon-exit" ? Mode::daemon_exit
                                              : Mode::with_msg;
  GTEST_FLAG_SET(filter, mode == Mode::with_msg      ? "WithMsg.*"
                         : mode == Mode::without_msg ? "WithoutMsg.*"
                         : mode == Mode::own_loader  ? "OwnLoader.*"
                         : mode == Mode::small_heap  ? "SmallHeap.*"
                         : mode == Mode::partial     ? "Partial.*"
                         : mode == Mode::mismatched  ? "Mismatched.*"
                                                     : "DaemonExit.*");
  if (!start_jvm(mode)) {
    fprintf(stderr, "could not start the JVM or load the bridge\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  if (mode == Mode::daemon_exit) {
    // The JVM is gone and a thread it knew still lives: leave without running the
    // bridge's static destructors, which may call into the JVM.
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}
