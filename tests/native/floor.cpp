// libquor-jni-floor.so: the floor under the bridge's per-call cost, for quor-bench
// only (never shipped). Its natives do what a bridge native cannot avoid and
// nothing else: no thread guard, no exception barrier, no logging. quor-bench loads
// it into the JVM that runs the bridge and prints each bridge call beside its floor.
//
// quor.bench.Floor keeps in `impl` the address of one native 64-bit value;
// quor.bench.Floor$Tracked hands the same to a Cleaner action, which frees it.
#include <jni.h>

#include <cstdint>

namespace {

// Looked up once while loading, as the bridge's caches are after their first use.
jclass floor_class = nullptr;
jfieldID impl_field = nullptr;
jmethodID floor_init = nullptr;
jclass tracked_class = nullptr;
jmethodID tracked_init = nullptr;
jclass optional_long_class = nullptr;
jmethodID optional_long_of = nullptr;
jobject constant = nullptr;  // a global reference, as a cache of enum constants keeps

int64_t* value_of(JNIEnv* env, jobject self) {
  return reinterpret_cast<int64_t*>(static_cast<uintptr_t>(env->GetLongField(self, impl_field)));
}

jobject new_object(JNIEnv* env, jclass cls, jmethodID init, int64_t value) {
  auto* handle = new int64_t(value);
  jobject object =
      env->NewObject(cls, init, static_cast<jlong>(reinterpret_cast<uintptr_t>(handle)));
  if (object == nullptr) delete handle;
  return object;
}

jobject new_floor(JNIEnv* env, int64_t value) {
  return new_object(env, floor_class, floor_init, value);
}

// An empty native returning a constant: the JNI transition alone.
jlong JNICALL empty(JNIEnv*, jobject) { return 42; }

// A plain getter: the receiver's handle, one dereference.
jlong JNICALL read(JNIEnv* env, jobject self) { return *value_of(env, self); }

// An optional getter: the same, boxed by OptionalLong.of through a cached static method.
jobject JNICALL read_optional(JNIEnv* env, jobject self) {
  return env->CallStaticObjectMethod(optional_long_class, optional_long_of, *value_of(env, self));
}

// A getter of an object kept in a cache: the receiver's handle, then a new local
// reference to the object, which is what a native may return.
jobject JNICALL read_constant(JNIEnv* env, jobject self) {
  return *value_of(env, self) != 0 ? env->NewLocalRef(constant) : nullptr;
}

// A factory: the receiver's value in a new object with a fresh handle.
jobject JNICALL make(JNIEnv* env, jobject self) { return new_floor(env, *value_of(env, self)); }

jobject JNICALL create(JNIEnv* env, jclass, jlong value) { return new_floor(env, value); }

// A destroy: take the handle, free it, clear impl.
void JNICALL destroy(JNIEnv* env, jobject self) {
  delete value_of(env, self);
  env->SetLongField(self, impl_field, 0);
}

// A factory of an object freed by its Cleaner action: the same as make.
jobject JNICALL make_tracked(JNIEnv* env, jobject self) {
  return new_object(env, tracked_class, tracked_init, *value_of(env, self));
}

// The Cleaner action's native: frees the handle.
void JNICALL free_tracked(JNIEnv*, jclass, jlong impl) {
  delete reinterpret_cast<int64_t*>(static_cast<uintptr_t>(impl));
}

jclass global_class(JNIEnv* env, const char* name) {
  jclass local = env->FindClass(name);
  if (local == nullptr) return nullptr;
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  floor_class = global_class(env, "quor/bench/Floor");
  optional_long_class = global_class(env, "java/util/OptionalLong");
  tracked_class = global_class(env, "quor/bench/Floor$Tracked");
  if (floor_class == nullptr || optional_long_class == nullptr || tracked_class == nullptr) {
    return JNI_ERR;
  }
  tracked_init = env->GetMethodID(tracked_class, "<init>", "(J)V");
  constant = env->NewGlobalRef(tracked_class);
  impl_field = env->GetFieldID(floor_class, "impl", "J");
  floor_init = env->GetMethodID(floor_class, "<init>", "(J)V");
  optional_long_of =
      env->GetStaticMethodID(optional_long_class, "of", "(J)Ljava/util/OptionalLong;");
  if (impl_field == nullptr || floor_init == nullptr || optional_long_of == nullptr ||
      tracked_init == nullptr || constant == nullptr) {
    return JNI_ERR;
  }
  const JNINativeMethod methods[] = {
      {const_cast<char*>("empty"), const_cast<char*>("()J"), reinterpret_cast<void*>(&empty)},
      {const_cast<char*>("read"), const_cast<char*>("()J"), reinterpret_cast<void*>(&read)},
      {const_cast<char*>("readOptional"), const_cast<char*>("()Ljava/util/OptionalLong;"),
       reinterpret_cast<void*>(&read_optional)},
      {const_cast<char*>("make"), const_cast<char*>("()Lquor/bench/Floor;"),
       reinterpret_cast<void*>(&make)},
      {const_cast<char*>("create"), const_cast<char*>("(J)Lquor/bench/Floor;"),
       reinterpret_cast<void*>(&create)},
      {const_cast<char*>("destroy"), const_cast<char*>("()V"), reinterpret_cast<void*>(&destroy)},
      {const_cast<char*>("readConstant"), const_cast<char*>("()Ljava/lang/Object;"),
       reinterpret_cast<void*>(&read_constant)},
      {const_cast<char*>("makeTracked"), const_cast<char*>("()Lquor/bench/Floor$Tracked;"),
       reinterpret_cast<void*>(&make_tracked)},
  };
  const JNINativeMethod tracked_methods[] = {
      {const_cast<char*>("free"), const_cast<char*>("(J)V"),
       reinterpret_cast<void*>(&free_tracked)},
  };
  if (env->RegisterNatives(floor_class, methods, sizeof methods / sizeof methods[0]) != JNI_OK ||
      env->RegisterNatives(tracked_class, tracked_methods, 1) != JNI_OK) {
    return JNI_ERR;
  }
  return JNI_VERSION_1_6;
}
