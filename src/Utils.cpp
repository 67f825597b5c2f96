#include "Utils.hpp"

#include "java/string.hpp"
#include "jni/class_ref.hpp"

namespace quor_jni {

namespace {
// The version the bridge itself was built as: the project's, which the build passes.
constexpr QUOR::quor_version_t kBridgeVersion{QUOR_JNI_VERSION_MAJOR, QUOR_JNI_VERSION_MINOR,
                                              QUOR_JNI_VERSION_PATCH, QUOR_JNI_VERSION_ID};
}  // namespace

// The constructor is looked up only once the class is found; if either lookup fails, null is
// returned without calling NewObject.
jobject Utils::Version::create(JNIEnv* env, const QUOR::quor_version_t& v) {
  jclass cls = jni::ClassRef<kClass>();
  jmethodID init = cls ? jni::ConstructorId<kClass>() : nullptr;
  if (init == nullptr) return nullptr;
  // The numbers pass bit for bit: 2^63 and above read as negative in Java.
  return env->NewObject(cls, init, static_cast<jlong>(v.major), static_cast<jlong>(v.minor),
                        static_cast<jlong>(v.patch), static_cast<jlong>(v.id));
}

jboolean Utils::jni_is_extended(JNIEnv*, jclass) {
  return QUOR::is_extended() ? JNI_TRUE : JNI_FALSE;
}

jstring Utils::jni_get_extended_version_info(JNIEnv* env, jclass) {
  return java::lang::to_java_string(env, QUOR::extended_version_info());
}

jobject Utils::jni_get_extended_version(JNIEnv* env, jclass) {
  return Version::create(env, QUOR::extended_version());
}

// Makes no library call for the numbers: they are fixed at compile time.
jobject Utils::jni_get_version(JNIEnv* env, jclass) { return Version::create(env, kBridgeVersion); }

}  // namespace quor_jni
