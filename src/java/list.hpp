#pragma once
// Reading a java.util.List argument, element by element.
#include <jni.h>

#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/local_ref.hpp"

namespace java::util {

struct ListClass {
  static constexpr auto kClass = jni::Class{"java/util/List", jni::Method{"size", "()I"},
                                            jni::Method{"get", "(I)Ljava/lang/Object;"}};
};

/// A java.util.List whose elements are objects of E's Java class.
template <class E>
struct List {
  /// The list's size, or -1 when it cannot be asked (a null list, a lookup failure,
  /// an exception from size()).
  static int size(jobject list) {
    if (list == nullptr) return -1;
    jmethodID method = jni::MethodId<ListClass::kClass, "size">();
    if (method == nullptr) return -1;
    JNIEnv* env = jni::JniEnv::GetEnv();
    const jint n = env->CallIntMethod(list, method);
    return env->ExceptionCheck() ? -1 : n;
  }

  /// Element `index`, as a local reference (null on failure, exception pending).
  static jni::LocalRef<jobject> get(jobject list, int index) {
    jmethodID method = jni::MethodId<ListClass::kClass, "get">();
    if (method == nullptr) return {};
    return jni::LocalRef<jobject>(jni::JniEnv::GetEnv()->CallObjectMethod(list, method, index));
  }

  /// Calls visit(element) for each element in index order, releasing each element's
  /// reference before the next; false when the list could not be read to its end
  /// (a null element included).
  template <class Visit>
  static bool for_each(jobject list, Visit&& visit) {
    const int n = size(list);
    if (n < 0) return false;
    JNIEnv* env = jni::JniEnv::GetEnv();
    for (int i = 0; i < n; ++i) {
      jni::LocalRef<jobject> element = get(list, i);
      if (env->ExceptionCheck() || !element) return false;
      if (!visit(element.get()) || env->ExceptionCheck()) return false;
    }
    return true;
  }
};

}  // namespace java::util
