#include "elf/Binary.hpp"

#include "QUOR/ELF/Parser.hpp"
#include "java/string.hpp"
#include "registration.hpp"

namespace quor_jni::elf {

bool Binary::register_natives(JNIEnv* env) {
  return register_class<Binary>(env) && RelocationsIterator::register_natives(env) &&
         Relocation::register_natives(env);
}

bool Binary::RelocationsIterator::register_natives(JNIEnv* env) {
  return register_class<RelocationsIterator>(env);
}

jobject Binary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  return Handle::create<Binary>(
      QUOR::ELF::Parser::parse(*native_path, QUOR::ELF::ParserConfig::all()));
}

}  // namespace quor_jni::elf
