#pragma once
// The members that every wrapper's class description shares, said once: the
// constructor native code makes a wrapper with, W(long impl), and the field `impl`
// that holds its handle (JNI<W, ..., kImplName> reads it).
//
//   static constexpr auto kClass = jni::Class{"quor/macho/Header", kImplConstructor,
//                                             kImplField};
#include <jni.h>

#include "jni/class.hpp"
#include "jni/string_literal.hpp"

namespace quor_jni {

inline constexpr jni::metaprogramming::StringLiteral kImplName = "impl";
inline constexpr jni::Constructor kImplConstructor{jlong{}};
inline constexpr jni::Field kImplField{kImplName.c_str(), jlong{}};

}  // namespace quor_jni
