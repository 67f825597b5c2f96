#pragma once
#include <jni.h>

#include "dwarf/editor/Function.hpp"
#include "dwarf/editor/Type.hpp"
#include "dwarf/editor/Variable.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.FidelityNatives: what debuggers need beyond the editor's first
/// methods (parameters with stack locations, nested scopes with their own
/// variables, prototypes, const), as static natives that take the object they act
/// on; the Java methods Function.Parameter.setStackOffset, Function.setPrototyped,
/// Function.LexicalBlock.createStackVariable and addLexicalBlock, and
/// Type.getConstOf call them. A null or destroyed object changes nothing and makes
/// nothing.
class FidelityNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/FidelityNatives"};

  static void jni_set_parameter_stack_offset(JNIEnv* env, jclass, jobject parameter, jlong offset);
  static void jni_set_prototyped(JNIEnv* env, jclass, jobject function);
  static jobject jni_create_block_stack_variable(JNIEnv* env, jclass, jobject block, jstring name);
  static jobject jni_add_nested_block(JNIEnv* env, jclass, jobject block, jlong start, jlong end);
  static jobject jni_const_of(JNIEnv* env, jclass, jobject type);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"setParameterStackOffset", &jni_set_parameter_stack_offset,
                            void(Function::Parameter, jlong)>(),
              static_native<"setPrototyped", &jni_set_prototyped, void(Function)>(),
              static_native<"createBlockStackVariable", &jni_create_block_stack_variable,
                            Variable(Function::LexicalBlock, jstring)>(),
              static_native<"addNestedBlock", &jni_add_nested_block,
                            Function::LexicalBlock(Function::LexicalBlock, jlong, jlong)>(),
              static_native<"constOf", &jni_const_of, Type(Type)>());
};

}  // namespace quor_jni::dwarf::editor
