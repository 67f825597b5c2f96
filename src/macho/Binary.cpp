#include "macho/Binary.hpp"

#include "QUOR/Parser.hpp"
#include "java/string.hpp"

namespace quor_jni::macho {

jobject Binary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  std::unique_ptr<QUOR::Binary> binary = QUOR::Parser::parse(*native_path);
  // The format-independent parser reads ELF and PE files too: a quor.macho.Binary
  // over one of those would read a Mach-O header that is not there.
  if (binary == nullptr || binary->format() != QUOR::FORMATS::MACHO) return nullptr;
  return Family::create<Binary>(std::move(binary));
}

}  // namespace quor_jni::macho
