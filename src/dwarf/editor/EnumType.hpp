#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/DWARF/editor/EnumType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.EnumType: an enumeration and its enumerators.
class EnumType : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/EnumType", kImplConstructor};

  /// quor.dwarf.editor.EnumType$Value: one enumerator, with a handle of its own.
  class Value {
   public:
    static constexpr auto kClass =
        jni::Class{"quor/dwarf/editor/EnumType$Value", kImplConstructor, kImplField};
    using Family = JNI<Value, std::unique_ptr<QUOR::dwarf::editor::EnumType::Value>, kImplName>;

    static inline const auto NATIVE_METHODS = natives(native<"destroy", &Family::jni_destroy>());
  };

  /// The Java long's 64 bits are the unsigned size.
  static constexpr auto jni_set_size = setter<EnumType, &QUOR::dwarf::editor::EnumType::set_size>;
  static constexpr auto jni_add_value =
      query<Family, &QUOR::dwarf::editor::EnumType::add_value, Owned<Value>>;

  static inline const auto NATIVE_METHODS =
      natives(native<"setSize", jni_set_size>(), native<"addValue", jni_add_value>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor
