#pragma once
// Keeping the bridge loaded until the process ends.

namespace quor_jni::platform {

/// Makes the bridge's own image impossible to unload. The JVM unloads a library whose
/// JNI_OnLoad refused it, but what the bridge arranged to run at thread or process
/// exit (the thread guard's detach, static destructors) would then jump into unmapped
/// code. On Linux the link already marks it so (-z nodelete).
void stay_loaded();

}  // namespace quor_jni::platform
