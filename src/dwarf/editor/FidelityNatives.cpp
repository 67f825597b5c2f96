#include "dwarf/editor/FidelityNatives.hpp"

#include "QUOR/DWARF/editor/Variable.hpp"
#include "accessors.hpp"

namespace quor_jni::dwarf::editor {

// Each is the one-line native of the object it takes, called with that object as
// its receiver.
using Library = QUOR::dwarf::editor::Function;

void FidelityNatives::jni_set_parameter_stack_offset(JNIEnv* env, jclass, jobject parameter,
                                                     jlong offset) {
  setter<Function::Parameter, &Library::Parameter::set_stack_offset>(env, parameter, offset);
}

void FidelityNatives::jni_set_prototyped(JNIEnv* env, jclass, jobject function) {
  setter<Function, &Library::set_prototyped>(env, function);
}

jobject FidelityNatives::jni_create_block_stack_variable(JNIEnv* env, jclass, jobject block,
                                                         jstring name) {
  return query<Function::LexicalBlock::Family, &Library::LexicalBlock::create_stack_variable,
               Owned<Variable>>(env, block, name);
}

jobject FidelityNatives::jni_add_nested_block(JNIEnv* env, jclass, jobject block, jlong start,
                                              jlong end) {
  return query<Function::LexicalBlock::Family, &Library::LexicalBlock::add_lexical_block,
               Owned<Function::LexicalBlock>>(env, block, start, end);
}

jobject FidelityNatives::jni_const_of(JNIEnv* env, jclass, jobject type) {
  return query<Type::Family, &QUOR::dwarf::editor::Type::const_of, Owned<Type>>(env, type);
}

}  // namespace quor_jni::dwarf::editor
