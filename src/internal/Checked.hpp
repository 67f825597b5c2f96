#pragma once
#include <jni.h>

#include "dwarf/Editor.hpp"
#include "elf/Binary.hpp"
#include "generic/Binary.hpp"
#include "jni/class.hpp"
#include "macho/Binary.hpp"
#include "macho/FatBinary.hpp"
#include "native_method.hpp"
#include "pe/Binary.hpp"

namespace quor_jni::internal {

/// quor.internal.Checked: the parses and the DWARF write of the Java API that tell
/// their caller why they failed (quor.elf.Binary.open, quor.dwarf.Editor.writeTo, ...).
/// Each does what the plain native does while it keeps the errors QUOR logs on its
/// thread (sink/kept_errors.hpp), and answers with them instead of logging them.
class Checked {
 public:
  static constexpr auto kClass = jni::Class{"quor/internal/Checked"};

  using Parse = jobject (*)(JNIEnv*, jclass, jstring);
  using Destroy = void (*)(JNIEnv*, jobject);

  /// The object `parse` made, when it read the whole file; else the errors that QUOR
  /// logged (each "'<path>': ..."), or null when it said nothing (the file is of
  /// another format). An object read only in part is destroyed.
  static jobject open(JNIEnv* env, jclass cls, jstring path, Parse parse, Destroy destroy);

  template <Parse kParse, Destroy kDestroy>
  static jobject jni_open(JNIEnv* env, jclass cls, jstring path) {
    return open(env, cls, path, kParse, kDestroy);
  }

  /// quor.macho.Binary.parse through the Mach-O parser itself, so that a file it cannot
  /// open is named with the reason (the format-independent parser only says that it
  /// is not Mach-O).
  static jobject parse_macho(JNIEnv* env, jclass cls, jstring path);

  /// `editor` once its DWARF is written to `path`; else why it was not (the old file,
  /// if any, is left as it was); null, as every native's default, for a destroyed
  /// editor or a null argument.
  static jobject jni_write(JNIEnv* env, jclass cls, jobject editor, jstring path);

  static inline const auto NATIVE_METHODS = natives(
      static_native<"elf",
                    &jni_open<&elf::Binary::jni_parse, &generic::Binary::Family::jni_destroy>,
                    jobject(jstring)>(),
      static_native<"pe", &jni_open<&pe::Binary::jni_parse, &generic::Binary::Family::jni_destroy>,
                    jobject(jstring)>(),
      static_native<"macho", &jni_open<&parse_macho, &generic::Binary::Family::jni_destroy>,
                    jobject(jstring)>(),
      static_native<"fat",
                    &jni_open<&macho::FatBinary::jni_parse, &macho::FatBinary::Family::jni_destroy>,
                    jobject(jstring)>(),
      static_native<"write", &jni_write, jobject(dwarf::Editor, jstring)>());
};

}  // namespace quor_jni::internal
