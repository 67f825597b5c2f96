#pragma once
// Java strings to native UTF-8 text and back.
//
// The JVM's "modified UTF-8" (GetStringUTFChars, NewStringUTF) differs from UTF-8
// for characters outside the Basic Multilingual Plane and for U+0000; paths and
// names must reach QUOR as real UTF-8, and text from a file must never be handed to
// the JVM as malformed modified UTF-8. So both directions go through UTF-16.
#include <jni.h>

#include <optional>
#include <string>
#include <string_view>

namespace java::lang {

/// The UTF-8 form of `text`, or nothing for a null reference (or when the JVM
/// fails, with its exception pending). Unpaired surrogates become U+FFFD.
std::optional<std::string> to_native_string(JNIEnv* env, jstring text);

/// A path argument as the UTF-8 text handed to QUOR, or nothing for a null reference
/// or a string that names no file (see names_a_file). Every native taking a path
/// converts it with this.
std::optional<std::string> to_native_path(JNIEnv* env, jstring path);

/// Whether `path` can name a file: it holds no U+0000 (the C library would cut the
/// path at its NUL byte and open another file) and no unpaired surrogate (which has
/// no UTF-8 form: as U+FFFD it would name another file).
bool names_a_file(std::u16string_view path);

/// A new Java string from UTF-8 `text` (malformed bytes become U+FFFD), or null with
/// an exception pending.
jstring to_java_string(JNIEnv* env, std::string_view text);

/// The pure conversions, exposed for tests.
std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace java::lang
