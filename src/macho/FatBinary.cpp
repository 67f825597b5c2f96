#include "macho/FatBinary.hpp"

#include "QUOR/MachO/Parser.hpp"
#include "java/string.hpp"

namespace quor_jni::macho {

jobject FatBinary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  return Family::create<FatBinary>(
      QUOR::MachO::Parser::parse(*native_path, QUOR::MachO::ParserConfig::deep()));
}

}  // namespace quor_jni::macho
