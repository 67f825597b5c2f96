#include "elf/Binary.hpp"

#include "QUOR/ELF/Parser.hpp"
#include "elf/Relocation.hpp"
#include "generic/Binary.hpp"
#include "java/string.hpp"
#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::elf {

using BinaryHandle = generic::Binary::Handle;

const JNINativeMethod Binary::NATIVE_METHODS[3] = {
    native<"parse", "(Ljava/lang/String;)Lquor/elf/Binary;", &Binary::jni_parse>(),
    native<"getRelocations", "()Lquor/elf/Binary$RelocationsIterator;",
           &Binary::jni_get_relocations>(),
    native<"destroy", "()V", &Binary::jni_destroy>(),
};

const JNINativeMethod Binary::RelocationsIterator::NATIVE_METHODS[3] = {
    native<"hasNext", "()Z", &Walk::jni_has_next>(),
    native<"next", "()Lquor/elf/Relocation;", &Walk::jni_next>(),
    native<"destroy", "()V", &RelocationsIterator::jni_destroy>(),
};

bool Binary::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name) &&
         RelocationsIterator::register_natives(env) && Relocation::register_natives(env);
}

bool Binary::RelocationsIterator::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name);
}

jobject Binary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  return BinaryHandle::create<Binary>(
      QUOR::ELF::Parser::parse(*native_path, QUOR::ELF::ParserConfig::all()));
}

jobject Binary::jni_get_relocations(JNIEnv*, jobject self) {
  // The Java class of the receiver guarantees an ELF binary.
  auto* binary = static_cast<QUOR::ELF::Binary*>(BinaryHandle::object(self));
  if (binary == nullptr) return nullptr;
  return RelocationsIterator::Walk::create(binary->relocations());
}

void Binary::jni_destroy(JNIEnv*, jobject self) { BinaryHandle::destroy(self); }

void Binary::RelocationsIterator::jni_destroy(JNIEnv*, jobject self) { Walk::destroy(self); }

}  // namespace quor_jni::elf
