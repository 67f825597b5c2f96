#pragma once

namespace quor_jni::logging {

/// Creates the logger "ghidra-quor" over a Ghidra sink, registers it with spdlog and
/// installs it in QUOR; sets the level from QUOR_JNI_DEBUG (defined, even empty:
/// debug; otherwise info). Called once, from JNI_OnLoad.
void setup();

}  // namespace quor_jni::logging
