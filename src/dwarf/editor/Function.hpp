#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/DWARF/editor/Function.hpp"
#include "accessors.hpp"
#include "dwarf/editor/Type.hpp"
#include "dwarf/editor/Variable.hpp"
#include "handle.hpp"
#include "java/list.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.Function: a function of a unit, owned by its Java object, and
/// the parameters, lexical blocks and labels added to it (each owned by its own).
class Function {
 public:
  static constexpr auto kClass =
      jni::Class{"quor/dwarf/editor/Function", kImplConstructor, kImplField};
  using Family = JNI<Function, std::unique_ptr<QUOR::dwarf::editor::Function>, kImplName>;
  using Library = QUOR::dwarf::editor::Function;

  /// The nested classes that only release what they hold.
  template <class Part, const auto& kPartClass>
  class Added {
   public:
    static constexpr const auto& kClass = kPartClass;
    using Family = JNI<Added, std::unique_ptr<Part>, kImplName>;

    static inline const auto NATIVE_METHODS = natives(native<"destroy", &Family::jni_destroy>());
  };
  static constexpr auto kParameterClass =
      jni::Class{"quor/dwarf/editor/Function$Parameter", kImplConstructor, kImplField};
  static constexpr auto kLexicalBlockClass =
      jni::Class{"quor/dwarf/editor/Function$LexicalBlock", kImplConstructor, kImplField};
  static constexpr auto kLabelClass =
      jni::Class{"quor/dwarf/editor/Function$Label", kImplConstructor, kImplField};
  using Parameter = Added<Library::Parameter, kParameterClass>;
  using LexicalBlock = Added<Library::LexicalBlock, kLexicalBlockClass>;
  using Label = Added<Library::Label, kLabelClass>;

  /// quor.dwarf.editor.Function$Range: a plain Java object whose two fields the
  /// bridge reads; not registered.
  struct Range {
    static constexpr auto kClass =
        jni::Class{"quor/dwarf/editor/Function$Range", jni::Field{"start", jlong{}},
                   jni::Field{"end", jlong{}}};
  };

  static constexpr auto jni_set_address = setter<Function, &Library::set_address>;
  static constexpr auto jni_set_low_high = setter<Function, &Library::set_low_high>;
  /// Every element must be a Function$Range: a list holding anything else (a null
  /// included) changes nothing and is logged.
  static jobject jni_set_ranges(JNIEnv* env, jobject self, jobject ranges);
  static constexpr auto jni_set_external = setter<Function, &Library::set_external>;
  static constexpr auto jni_set_return_type = setter<Function, &Library::set_return_type>;
  static constexpr auto jni_add_parameter =
      query<Family, &Library::add_parameter, Owned<Parameter>>;
  static constexpr auto jni_create_stack_variable =
      query<Family, &Library::create_stack_variable, Owned<Variable>>;
  static constexpr auto jni_create_lexical_block =
      query<Family, &Library::add_lexical_block, Owned<LexicalBlock>>;
  static constexpr auto jni_add_label = query<Family, &Library::add_label, Owned<Label>>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(
      native<"setAddress", jni_set_address>(), native<"setLowHigh", jni_set_low_high>(),
      native<"setRanges", &jni_set_ranges, Function(java::util::ListClass)>(),
      native<"setExternal", jni_set_external>(), native<"setReturnType", jni_set_return_type>(),
      native<"addParameter", jni_add_parameter>(),
      native<"createStackVariable", jni_create_stack_variable>(),
      native<"addLexicalBlock", jni_create_lexical_block>(), native<"addLabel", jni_add_label>(),
      native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor
