#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/ArrayType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.ArrayType: an array of an element type.
class ArrayType : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/ArrayType", kImplConstructor};
};

}  // namespace quor_jni::dwarf::editor
