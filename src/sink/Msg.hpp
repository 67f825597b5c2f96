/*
 * Describes the Java logging class that forward.cpp looks up and calls, one method per level
 * except that 4 and 5 share error.
 */
#pragma once
#include "jni/class.hpp"

namespace ghidra::util {

/// ghidra.util.Msg: static trace/debug/info/warn/error(Object originator, Object message).
struct Msg {
  // One signature serves all five methods; forward_to_java passes the originator first, then the
  // text.
  static constexpr const char kSignature[] = "(Ljava/lang/Object;Ljava/lang/Object;)V";
  static constexpr jni::Class kClass{"ghidra/util/Msg",
                                     jni::StaticMethod{"trace", kSignature},
                                     jni::StaticMethod{"debug", kSignature},
                                     jni::StaticMethod{"info", kSignature},
                                     jni::StaticMethod{"warn", kSignature},
                                     jni::StaticMethod{"error", kSignature}};
};

}  // namespace ghidra::util
