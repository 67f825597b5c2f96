#include "elf/Binary.hpp"

#include "QUOR/ELF/Parser.hpp"
#include "java/string.hpp"

namespace quor_jni::elf {

jobject Binary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  return Family::create<Binary>(
      QUOR::ELF::Parser::parse(*native_path, QUOR::ELF::ParserConfig::all()));
}

}  // namespace quor_jni::elf
