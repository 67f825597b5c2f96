#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/DWARF/editor/Variable.hpp"
#include "accessors.hpp"
#include "dwarf/editor/Type.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.Variable: a global variable of a unit or a stack variable of a
/// function, owned by its Java object.
class Variable {
 public:
  static constexpr auto kClass =
      jni::Class{"quor/dwarf/editor/Variable", kImplConstructor, kImplField};
  using Family = JNI<Variable, std::unique_ptr<QUOR::dwarf::editor::Variable>, kImplName>;
  using Library = QUOR::dwarf::editor::Variable;

  static constexpr auto jni_set_addr = setter<Variable, &Library::set_addr>;
  /// The Java long's 64 bits: -8 reaches the library as 0xFFFFFFFFFFFFFFF8.
  static constexpr auto jni_set_stack_offset = setter<Variable, &Library::set_stack_offset>;
  static constexpr auto jni_set_external = setter<Variable, &Library::set_external>;
  static constexpr auto jni_set_type = setter<Variable, &Library::set_type>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"setAddr", jni_set_addr>(), native<"setStackOffset", jni_set_stack_offset>(),
              native<"setExternal", jni_set_external>(), native<"setType", jni_set_type>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor
