#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/TypeDef.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.TypeDef: a new name for another type.
class TypeDef : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/TypeDef", kImplConstructor};
};

}  // namespace quor_jni::dwarf::editor
