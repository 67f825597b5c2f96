// Native-table rows that must not compile. Built once per case by the
// compile_fail_* tests (each expects the compiler's message named there); without a
// case it is the well-formed control, built with everything else.
#include <jni.h>

#include "native_method.hpp"
#include "registration.hpp"

namespace {

jobject takes_bytes(JNIEnv*, jobject, jbyteArray) { return nullptr; }
jobject takes_string(JNIEnv*, jobject, jstring) { return nullptr; }
jobject parse(JNIEnv*, jclass, jstring) { return nullptr; }
jobject next(JNIEnv*, jobject) { return nullptr; }

struct Wrapper {
  static constexpr auto kClass = jni::Class{"quor/Test"};
  struct Iterator {
    static constexpr auto kClass = jni::Class{"quor/Test$Iterator"};
  };
#if defined(CASE_STRING_FOR_BYTES)
  static inline const auto NATIVE_METHODS =
      quor_jni::natives(quor_jni::native<"read", "([B)Ljava/lang/Object;", &takes_string>());
#elif defined(CASE_STRING_FOR_BYTES_TYPED)
  static inline const auto NATIVE_METHODS =
      quor_jni::natives(quor_jni::native<"read", &takes_string, jobject(jbyteArray)>());
#elif defined(CASE_STATIC_AS_INSTANCE)
  static inline const auto NATIVE_METHODS =
      quor_jni::natives(quor_jni::native<"parse", &parse, Wrapper(jstring)>());
#elif defined(CASE_MISSING_ROW)
  // A count written by hand: the third row would be all null.
  static inline const JNINativeMethod NATIVE_METHODS[3] = {
      quor_jni::native<"read", &takes_bytes, jobject(jbyteArray)>(),
      quor_jni::static_native<"parse", &parse, Wrapper(jstring)>()};
#elif defined(CASE_CLASS_NAME_WRITTEN)
  // The name of a class of ours written out (and here misspelt): only its wrapper
  // type may name it.
  static inline const auto NATIVE_METHODS =
      quor_jni::natives(quor_jni::native<"next", "()Lquor/Test$Iterater;", &next>());
#elif defined(CASE_OBJECT_WITHOUT_CLASS)
  // A jobject result whose Java class the row does not say.
  static inline const auto NATIVE_METHODS = quor_jni::natives(quor_jni::native<"next", &next>());
#else
  static inline const auto NATIVE_METHODS = quor_jni::natives(
      quor_jni::native<"read", &takes_bytes, jobject(jbyteArray)>(),
      quor_jni::native<"name", "(Ljava/lang/String;)Ljava/lang/Object;", &takes_string>(),
      quor_jni::native<"next", &next, Iterator()>(),
      quor_jni::static_native<"parse", &parse, Wrapper(jstring)>());
  static_assert(jni::method_descriptor<Iterator(jstring, jlong)>.view() ==
                "(Ljava/lang/String;J)Lquor/Test$Iterator;");
#endif
};

}  // namespace

bool register_wrapper_for_the_compile_test(JNIEnv* env) {
  return quor_jni::ClassList<Wrapper>::register_all(env);
}
