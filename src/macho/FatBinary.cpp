#include "macho/FatBinary.hpp"

#include "QUOR/MachO/Parser.hpp"
#include "java/string.hpp"
#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::macho {

const JNINativeMethod FatBinary::NATIVE_METHODS[3] = {
    native<"parse", "(Ljava/lang/String;)Lquor/macho/FatBinary;", &FatBinary::jni_parse>(),
    native<"iterator", "()Lquor/macho/FatBinary$Iterator;", &FatBinary::jni_iterator>(),
    native<"destroy", "()V", &FatBinary::jni_destroy>(),
};

const JNINativeMethod FatBinary::Iterator::NATIVE_METHODS[3] = {
    native<"hasNext", "()Z", &Walk::jni_has_next>(),
    native<"next", "()Lquor/macho/Binary;", &Walk::jni_next>(),
    native<"destroy", "()V", &Iterator::jni_destroy>(),
};

bool FatBinary::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name) &&
         Iterator::register_natives(env);
}

bool FatBinary::Iterator::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name);
}

jobject FatBinary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_string(env, path);
  if (!native_path) return nullptr;
  return Handle::create<FatBinary>(
      QUOR::MachO::Parser::parse(*native_path, QUOR::MachO::ParserConfig::deep()));
}

jobject FatBinary::jni_iterator(JNIEnv*, jobject self) {
  QUOR::MachO::FatBinary* fat = Handle::object(self);
  return fat ? Iterator::Walk::create(fat->binaries()) : nullptr;
}

void FatBinary::jni_destroy(JNIEnv*, jobject self) { Handle::destroy(self); }

void FatBinary::Iterator::jni_destroy(JNIEnv*, jobject self) { Walk::destroy(self); }

}  // namespace quor_jni::macho
