/*
 * Passes the table declared in the header to register_class, result unchanged.
 */
#include "pe/DataDirectory.hpp"

#include "registration.hpp"

namespace quor_jni::pe {

bool DataDirectory::register_natives(JNIEnv* env) { return register_class<DataDirectory>(env); }

}  // namespace quor_jni::pe
