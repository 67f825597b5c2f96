/*
 * Registers the natives of the Java ELF relocation class.
 */
#include "elf/Relocation.hpp"

#include "registration.hpp"

namespace quor_jni::elf {

bool Relocation::register_natives(JNIEnv* env) { return register_class<Relocation>(env); }

}  // namespace quor_jni::elf
