// libquor-jni-probe.so: a test-only JNI library that lets Java tests reach parts of
// the bridge no public Java method exposes (logging at a chosen level, the Java
// helpers). It is loaded after the bridge and shares its QUOR and logger.
#include <jni.h>
#include <malloc.h>
#include <spdlog/spdlog.h>

#include <string>
#include <thread>
#include <vector>

#include "QUOR/ELF/Binary.hpp"
#include "QUOR/PE/CHPEMetadata.hpp"
#include "QUOR/PE/ExceptionInfo.hpp"
#include "QUOR/logging.hpp"
#include "elf/Binary.hpp"
#include "elf/Relocation.hpp"
#include "generic/Binary.hpp"
#include "java/enum.hpp"
#include "java/list.hpp"
#include "java/optional.hpp"
#include "java/string.hpp"
#include "jni/jni.hpp"
#include "logging/log.hpp"
#include "macho/Header.hpp"
#include "native_method.hpp"
#include "pe/CHPEMetadata.hpp"
#include "pe/ExceptionInfo.hpp"
#include "registered_classes.hpp"
#include "registration.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOR_PROBE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUOR_PROBE_ASAN)
#define QUOR_PROBE_ASAN 1
#endif
#ifdef QUOR_PROBE_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace quor_jni::testing {

struct Probe {
  static constexpr auto kClass = jni::Class{"quor/testing/Probe"};

  struct Pair {
    static constexpr auto kClass = jni::Class{
        "quor/testing/Probe$Pair", jni::Field{"first", jlong{}}, jni::Field{"second", jlong{}}};
  };
  struct Color {
    static constexpr auto kClass = jni::Class{"quor/testing/Probe$Color"};
  };

  static jobject jni_optional_long(JNIEnv*, jclass, jboolean present, jlong value) {
    return present ? java::util::OptionalLong::of(value) : java::util::OptionalLong::empty();
  }

  static jobject jni_optional_int(JNIEnv*, jclass, jboolean present, jint value) {
    return present ? java::util::OptionalInt::of(value) : java::util::OptionalInt::empty();
  }

  // Optional of a borrowed relocation of `binary`; empty for an index out of range.
  static jobject jni_optional_relocation(JNIEnv* env, jclass, jobject binary, jint index) {
    using Optional = OptionalOf<elf::Relocation>;
    auto* elf = static_cast<QUOR::ELF::Binary*>(generic::Binary::Family::object(binary));
    QUOR::ELF::Relocation* relocation = nullptr;
    if (elf != nullptr && index >= 0 && static_cast<size_t>(index) < elf->relocations().size()) {
      relocation = &elf->relocations()[static_cast<size_t>(index)];
    }
    return Optional::of_borrowed(relocation, generic::Binary::Family::lender(env, binary));
  }

  // The fields of a List<Pair>, flattened: first0, second0, first1, ...; null when
  // the list cannot be read.
  static jlongArray jni_read_pairs(JNIEnv* env, jclass, jobject list) {
    std::vector<jlong> values;
    const bool ok = java::util::List<Pair>::for_each(list, [&](jobject pair) {
      values.push_back(env->GetLongField(pair, jni::FieldId<Pair::kClass, "first">()));
      values.push_back(env->GetLongField(pair, jni::FieldId<Pair::kClass, "second">()));
      return true;
    });
    if (!ok) return nullptr;
    jlongArray out = env->NewLongArray(static_cast<jsize>(values.size()));
    if (out) env->SetLongArrayRegion(out, 0, static_cast<jsize>(values.size()), values.data());
    return out;
  }

  static jint jni_ordinal(JNIEnv*, jclass, jobject constant) {
    return java::lang::Enum<Color>::ordinal(constant).value_or(-1);
  }

  // The constants of JavaEnum that the bridge's name-based conversion gives each of
  // `values`; null, with the exception pending, when one has none.
  template <class JavaEnum>
  static jobjectArray jni_enum_constants(JNIEnv* env, jclass, jintArray values) {
    jclass cls = jni::ClassRef<JavaEnum::kClass>();
    if (values == nullptr || cls == nullptr) return nullptr;
    const jsize n = env->GetArrayLength(values);
    std::vector<jint> raw(static_cast<size_t>(n));
    env->GetIntArrayRegion(values, 0, n, raw.data());
    jni::LocalRef<jobjectArray> out(env->NewObjectArray(n, cls, nullptr));
    if (!out) return nullptr;
    for (jsize i = 0; i < n; ++i) {
      using Value = typename JavaEnum::value_type;
      jni::LocalRef<jobject> constant(
          JavaEnum::from(static_cast<Value>(static_cast<uint32_t>(raw[static_cast<size_t>(i)]))));
      if (env->ExceptionCheck()) return nullptr;
      env->SetObjectArrayElement(out.get(), i, constant.get());
    }
    return out.release();
  }

  // Records of a kind no Java class fits, as a later QUOR might make them.
  struct UnknownMetadata : QUOR::PE::CHPEMetadata {
    UnknownMetadata() : CHPEMetadata(KIND::UNKNOWN, 7) {}
  };
  struct UnknownEntry : QUOR::PE::ExceptionInfo {
    UnknownEntry() : ExceptionInfo(static_cast<FORM>(0x7f), 0x1000, 0x200, 0, 0) {}
  };

  // What getCHPEMetadata returns for such metadata.
  static jobject jni_unknown_chpe_metadata(JNIEnv*, jclass) {
    static UnknownMetadata metadata;
    return java_result<OptionalOf<pe::CHPEMetadata>>::from(&metadata, Lender());
  }

  // What the exceptions iterator's next returns for such an entry.
  static jobject jni_unknown_exception_entry(JNIEnv*, jclass) {
    static UnknownEntry entry;
    return pe::ExceptionInfo::wrap(entry, Lender());
  }

  // Bytes the native heap holds now, for leak checks. Under ASan its allocator holds
  // the heap, and glibc's counters stay at zero.
  static jlong jni_malloc_in_use(JNIEnv*, jclass) {
#ifdef QUOR_PROBE_ASAN
    return static_cast<jlong>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    return static_cast<jlong>(info.uordblks + info.hblkhd);
#endif
  }

  // Deliberate faults, called only by the tests that show a sanitizer build in a JVM
  // catches them: a read one past a heap block, and a signed overflow.
  static jint jni_read_past_heap_block(JNIEnv*, jclass, jint size) {
    auto* block = new volatile char[static_cast<size_t>(size)]();
    const jint past = block[size];
    delete[] block;
    return past;
  }

  static jint jni_add_signed(JNIEnv*, jclass, jint a, jint b) {
    volatile int left = a;
    return left + b;
  }

  // Logs through QUOR's named logger, as QUOR's own code would.
  static void jni_log(JNIEnv* env, jclass, jint level, jstring text) {
    auto message = java::lang::to_native_string(env, text);
    QUOR::logging::named::log(logging::kLoggerName, static_cast<QUOR::logging::LEVEL>(level),
                              message.value_or(""));
  }

  // Logs straight through the spdlog logger at an spdlog level (0 trace .. 6 off),
  // so that every value the sink can see is reachable. The logger is the one the bridge
  // gave QUOR: where each library carries its own spdlog, the probe's spdlog registry
  // does not hold it.
  static void jni_log_spdlog(JNIEnv* env, jclass, jint level, jstring text) {
    auto message = java::lang::to_native_string(env, text).value_or("");
    if (auto logger = QUOR::logging::named::get_logger(logging::kLoggerName)) {
      logger->log(static_cast<spdlog::level::level_enum>(level), std::string_view(message));
    }
  }

  // Starts `threads` native threads that the JVM does not know, each logging `records`
  // warnings "`text` <thread> <record>" through QUOR's named logger (the sink attaches
  // them), and waits for them to end.
  static void jni_log_from_native_threads(JNIEnv* env, jclass, jint threads, jint records,
                                          jstring text) {
    const std::string prefix = java::lang::to_native_string(env, text).value_or("");
    std::vector<std::thread> started;
    for (jint t = 0; t < threads; ++t) {
      started.emplace_back([&prefix, t, records] {
        for (jint r = 0; r < records; ++r) {
          QUOR::logging::named::log(logging::kLoggerName, QUOR::logging::WARN,
                                    prefix + " " + std::to_string(t) + " " + std::to_string(r));
        }
      });
    }
    for (auto& thread : started) thread.join();
  }

  static void jni_set_level(JNIEnv*, jclass, jint level) {
    QUOR::logging::named::set_level(logging::kLoggerName, static_cast<QUOR::logging::LEVEL>(level));
  }

  static jint jni_get_level(JNIEnv*, jclass) {
    auto logger = QUOR::logging::named::get_logger(logging::kLoggerName);
    return logger ? static_cast<jint>(logger->level()) : -1;
  }

  static inline const auto NATIVE_METHODS = quor_jni::natives(
      static_native<"log", "(ILjava/lang/String;)V", &jni_log>(),
      static_native<"logSpdlog", "(ILjava/lang/String;)V", &jni_log_spdlog>(),
      static_native<"setLevel", "(I)V", &jni_set_level>(),
      static_native<"logFromNativeThreads", "(IILjava/lang/String;)V",
                    &jni_log_from_native_threads>(),
      static_native<"getSpdlogLevel", "()I", &jni_get_level>(),
      static_native<"optionalLong", "(ZJ)Ljava/util/OptionalLong;", &jni_optional_long>(),
      static_native<"optionalInt", "(ZI)Ljava/util/OptionalInt;", &jni_optional_int>(),
      static_native<"optionalRelocation", &jni_optional_relocation,
                    java::util::OptionalClass(elf::Binary, jint)>(),
      static_native<"readPairs", "(Ljava/util/List;)[J", &jni_read_pairs>(),
      static_native<"ordinal", &jni_ordinal, jint(Color)>(),
      static_native<"mallocInUse", "()J", &jni_malloc_in_use>(),
      static_native<"unknownChpeMetadata", "()Ljava/util/Optional;", &jni_unknown_chpe_metadata>(),
      static_native<"unknownExceptionEntry", &jni_unknown_exception_entry, pe::ExceptionInfo()>(),
      static_native<"readPastHeapBlock", "(I)I", &jni_read_past_heap_block>(),
      static_native<"addSigned", "(II)I", &jni_add_signed>(),
      static_native<"cpuTypes", &jni_enum_constants<macho::Header::CpuType>,
                    ArrayOf<macho::Header::CpuType>(jintArray)>(),
      static_native<"fileTypes", &jni_enum_constants<macho::Header::FileType>,
                    ArrayOf<macho::Header::FileType>(jintArray)>());
};

}  // namespace quor_jni::testing

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  static jni::JvmRef<jni::kDefaultJvm> jvm(vm);
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  using quor_jni::testing::Probe;
  const auto& rows = Probe::NATIVE_METHODS.rows;
  return quor_jni::detail::register_table(env, jni::ClassRef<Probe::kClass>(), Probe::kClass.name,
                                          rows.data(), rows.size())
             ? JNI_VERSION_1_6
             : JNI_ERR;
}
