#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/BaseType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.BaseType: a base type with its size and encoding.
class BaseType : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/BaseType", jni::Constructor{"(J)V"}};
  static bool register_natives(JNIEnv* env);
};

}  // namespace quor_jni::dwarf::editor
