#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/DWARF/editor/FunctionType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.FunctionType: a return type and parameter types.
class FunctionType : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/FunctionType", kImplConstructor};

  /// quor.dwarf.editor.FunctionType$Parameter: one parameter type, with a handle of
  /// its own.
  class Parameter {
   public:
    static constexpr auto kClass =
        jni::Class{"quor/dwarf/editor/FunctionType$Parameter", kImplConstructor, kImplField};
    using Family =
        JNI<Parameter, std::unique_ptr<QUOR::dwarf::editor::FunctionType::Parameter>, kImplName>;

    static inline const auto NATIVE_METHODS = natives(native<"destroy", &Family::jni_destroy>());
  };

  static constexpr auto jni_set_return_type =
      setter<FunctionType, &QUOR::dwarf::editor::FunctionType::set_return_type>;
  static constexpr auto jni_add_parameter =
      query<Family, &QUOR::dwarf::editor::FunctionType::add_parameter, Owned<Parameter>>;

  // This table hides the one inherited from TypeKindNatives, so the destroy row has to be
  // repeated.
  static inline const auto NATIVE_METHODS =
      natives(native<"setReturnType", jni_set_return_type>(),
              native<"addParameter", jni_add_parameter>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor
