#pragma once
// The JDK's System.Logger named "quor": where the records go when ghidra.util.Msg is
// not on the class path (a program with only quor.jar), so that they still reach the
// user (java.util.logging prints warnings and errors to stderr by default).
#include <jni.h>

#include <string_view>

namespace quor_jni::logging {

/// Logs `text` through System.getLogger("quor") at the System.Logger.Level of spdlog
/// level `level` (trace 0 ... critical 5). Drops the record when the JVM cannot make
/// it; leaves no exception pending.
void log_to_system_logger(JNIEnv* env, int level, std::string_view text);

}  // namespace quor_jni::logging
