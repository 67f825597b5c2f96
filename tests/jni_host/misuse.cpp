// libjni-host-misuse.so: a JNI_OnLoad that misuses JNI as -Xcheck:jni would report,
// to show that the JNI host reports it too: a call with an exception pending, a
// local reference deleted twice.
#include <jni.h>

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  env->FindClass("no/such/Class");  // leaves NoClassDefFoundError pending
  env->FindClass("quor/Utils");     // with it pending
  env->ExceptionClear();
  jclass utils = env->FindClass("quor/Utils");
  env->DeleteLocalRef(utils);
  env->DeleteLocalRef(utils);  // deleted already
  return JNI_VERSION_1_6;
}
