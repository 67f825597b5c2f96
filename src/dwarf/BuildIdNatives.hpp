#pragma once
#include <jni.h>

#include "dwarf/Editor.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::dwarf {

/// quor.dwarf.BuildIdNatives: the build ID an editor copied from its binary, for
/// Editor.getBuildId.
class BuildIdNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/BuildIdNatives"};

  /// The build ID's bytes; an empty array when the binary had none, null for a null
  /// or destroyed editor (or when the JVM is out of memory, its error pending).
  static jbyteArray jni_build_id(JNIEnv* env, jclass, jobject editor);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"buildId", &jni_build_id, jbyteArray(Editor)>());
};

}  // namespace quor_jni::dwarf
