#pragma once

namespace quor_jni::logging {

/// Creates the logger "ghidra-quor" over a Ghidra sink, registers it with spdlog and
/// installs it in QUOR; sets the level from QUOR_JNI_DEBUG (defined, even empty:
/// debug; otherwise info). Called once, from JNI_OnLoad.
void setup();

/// Removes the logger from spdlog and QUOR again, for a JNI_OnLoad that refuses to
/// load: the sink's code goes away with the bridge.
void uninstall();

}  // namespace quor_jni::logging
