#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/PointerType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.PointerType: a pointer type (getPointerTo of any type makes one).
class PointerType : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/PointerType", kImplConstructor};
};

}  // namespace quor_jni::dwarf::editor
