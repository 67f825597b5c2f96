/*
 * Registers the natives of the generic binary and relocation classes in one call.
 */
#include "generic/Binary.hpp"

#include "generic/Relocation.hpp"
#include "registration.hpp"

namespace quor_jni::generic {

bool Binary::register_natives(JNIEnv* env) { return register_class<Binary, Relocation>(env); }

}  // namespace quor_jni::generic
