#pragma once
#include <jni.h>

#include "QUOR/DWARF/editor/BaseType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.BaseType: a base type with its size and encoding.
class BaseType : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/BaseType", kImplConstructor};

  /// quor.dwarf.editor.BaseType$Encoding, the Java enum of the library's ENCODING.
  struct Encoding {
    static constexpr auto kClass = jni::Class{"quor/dwarf/editor/BaseType$Encoding"};
  };
};

}  // namespace quor_jni::dwarf::editor

template <>
struct quor_jni::java_enum<QUOR::dwarf::editor::BaseType::ENCODING> {
  using type = dwarf::editor::BaseType::Encoding;
};
