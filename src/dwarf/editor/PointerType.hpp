#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/PointerType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.PointerType: a pointer type (getPointerTo of any type makes one).
class PointerType : public TypeKindNatives {
 public:
  static constexpr jni::Class kClass{"quor/dwarf/editor/PointerType", jni::Constructor{"(J)V"}};
};

}  // namespace quor_jni::dwarf::editor
