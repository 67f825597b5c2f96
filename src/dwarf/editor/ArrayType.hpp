#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/ArrayType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.ArrayType: an array of an element type.
class ArrayType : public TypeKindNatives {
 public:
  static constexpr jni::Class kClass{"quor/dwarf/editor/ArrayType", jni::Constructor{"(J)V"}};
};

}  // namespace quor_jni::dwarf::editor
