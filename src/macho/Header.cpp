#include "macho/Header.hpp"

#include "native_method.hpp"
#include "registration.hpp"

namespace quor_jni::macho {

const JNINativeMethod Header::NATIVE_METHODS[4] = {
    native<"getCpuType", "()Lquor/macho/Header$CpuType;", &Header::jni_get_cpu_type>(),
    native<"getFileType", "()Lquor/macho/Header$FileType;", &Header::jni_get_file_type>(),
    native<"getCpuSubType", "()I", &Header::jni_get_cpu_sub_type>(),
    native<"destroy", "()V", &Header::jni_destroy>(),
};

bool Header::register_natives(JNIEnv* env) {
  return register_table<kClass>(env, NATIVE_METHODS) && log_registered(kClass.name);
}

jobject Header::jni_get_cpu_type(JNIEnv*, jobject self) {
  const QUOR::MachO::Header* header = Handle::object(self);
  return header ? CpuType::from(header->cpu_type()) : nullptr;
}

jobject Header::jni_get_file_type(JNIEnv*, jobject self) {
  const QUOR::MachO::Header* header = Handle::object(self);
  return header ? FileType::from(header->file_type()) : nullptr;
}

jint Header::jni_get_cpu_sub_type(JNIEnv*, jobject self) {
  const QUOR::MachO::Header* header = Handle::object(self);
  // The raw 32 bits: a subtype with its high bit set reads as negative.
  return header ? static_cast<jint>(header->cpu_subtype()) : 0;
}

void Header::jni_destroy(JNIEnv*, jobject self) { Handle::destroy(self); }

}  // namespace quor_jni::macho
