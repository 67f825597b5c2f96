#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/BaseType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.BaseType: a base type with its size and encoding.
class BaseType : public TypeKindNatives {
 public:
  static constexpr jni::Class kClass{"quor/dwarf/editor/BaseType", jni::Constructor{"(J)V"}};

  /// quor.dwarf.editor.BaseType$Encoding, the Java enum of the library's ENCODING.
  struct Encoding {
    static constexpr jni::Class kClass{"quor/dwarf/editor/BaseType$Encoding"};
  };
};

}  // namespace quor_jni::dwarf::editor

template <>
struct quor_jni::java_enum<QUOR::dwarf::editor::BaseType::ENCODING> {
  using type = dwarf::editor::BaseType::Encoding;
};
