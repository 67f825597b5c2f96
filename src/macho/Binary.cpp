#include "macho/Binary.hpp"

#include "QUOR/Parser.hpp"
#include "generic/Binary.hpp"
#include "java/string.hpp"
#include "macho/Header.hpp"
#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::macho {

using BinaryHandle = generic::Binary::Handle;

const JNINativeMethod Binary::NATIVE_METHODS[3] = {
    native<"parse", "(Ljava/lang/String;)Lquor/macho/Binary;", &Binary::jni_parse>(),
    native<"getHeader", "()Lquor/macho/Header;", &Binary::jni_get_header>(),
    native<"destroy", "()V", &Binary::jni_destroy>(),
};

bool Binary::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name);
}

jobject Binary::wrap(QUOR::MachO::Binary& binary) { return BinaryHandle::create<Binary>(binary); }

jobject Binary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_string(env, path);
  if (!native_path) return nullptr;
  std::unique_ptr<QUOR::Binary> binary = QUOR::Parser::parse(*native_path);
  // The format-independent parser also reads ELF and PE files: a quor.macho.Binary
  // over one of those would read a Mach-O header that is not there.
  if (binary == nullptr || binary->format() != QUOR::FORMATS::MACHO) return nullptr;
  return BinaryHandle::create<Binary>(std::move(binary));
}

jobject Binary::jni_get_header(JNIEnv*, jobject self) {
  // parse and the fat-binary iterator make quor.macho.Binary objects over Mach-O
  // images only.
  auto* binary = static_cast<QUOR::MachO::Binary*>(BinaryHandle::object(self));
  return binary ? Header::wrap(binary->header()) : nullptr;
}

void Binary::jni_destroy(JNIEnv*, jobject self) { BinaryHandle::destroy(self); }

}  // namespace quor_jni::macho
