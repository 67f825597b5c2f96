/*
 * Passes Header to the register_class template and returns its outcome as a bool.
 */
#include "macho/Header.hpp"

#include "registration.hpp"

namespace quor_jni::macho {

bool Header::register_natives(JNIEnv* env) { return register_class<Header>(env); }

}  // namespace quor_jni::macho
