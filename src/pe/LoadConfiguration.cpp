#include "pe/LoadConfiguration.hpp"

#include "registration.hpp"

namespace quor_jni::pe {

// The && chain stops at the first failure; classes bound before it stay registered until
// unregister_all.
bool LoadConfiguration::register_natives(JNIEnv* env) {
  return register_class<LoadConfiguration>(env) && CHPEMetadata::register_natives(env) &&
         CodeIntegrity::register_natives(env);
}

}  // namespace quor_jni::pe
