#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/TypeDef.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.TypeDef: a new name for another type.
class TypeDef : public TypeKindNatives {
 public:
  static constexpr jni::Class kClass{"quor/dwarf/editor/TypeDef", jni::Constructor{"(J)V"}};
};

}  // namespace quor_jni::dwarf::editor
