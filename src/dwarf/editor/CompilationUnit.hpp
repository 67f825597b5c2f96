#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/DWARF/editor/CompilationUnit.hpp"
#include "accessors.hpp"
#include "dwarf/editor/ArrayType.hpp"
#include "dwarf/editor/BaseType.hpp"
#include "dwarf/editor/EnumType.hpp"
#include "dwarf/editor/Function.hpp"
#include "dwarf/editor/FunctionType.hpp"
#include "dwarf/editor/StructType.hpp"
#include "dwarf/editor/Type.hpp"
#include "dwarf/editor/TypeDef.hpp"
#include "dwarf/editor/Variable.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.CompilationUnit: one unit of an editor, owned by its Java
/// object, and the factory of its functions, variables and types. Every factory
/// makes an object of exactly the class its signature names.
class CompilationUnit {
 public:
  static constexpr auto kClass =
      jni::Class{"quor/dwarf/editor/CompilationUnit", kImplConstructor, kImplField};
  using Family =
      JNI<CompilationUnit, std::unique_ptr<QUOR::dwarf::editor::CompilationUnit>, kImplName>;
  using Library = QUOR::dwarf::editor::CompilationUnit;

  static void jni_set_producer(JNIEnv* env, jobject self, jstring producer);
  static constexpr auto jni_create_function =
      query<Family, &Library::create_function, Owned<Function>>;
  static constexpr auto jni_create_variable =
      query<Family, &Library::create_variable, Owned<Variable>>;
  static constexpr auto jni_create_generic_type =
      query<Family, &Library::create_generic_type, Owned<Type>>;
  static constexpr auto jni_create_enum = query<Family, &Library::create_enum, Owned<EnumType>>;
  static constexpr auto jni_create_typedef =
      query<Family, &Library::create_typedef, Owned<TypeDef>>;
  static constexpr auto jni_create_structure =
      query<Family, &Library::create_structure, Owned<StructType>>;
  /// The Java int size is sign-extended: -1 is 2^64 - 1.
  static jobject jni_create_base_type(JNIEnv* env, jobject self, jstring name, jint size,
                                      jobject encoding);
  static constexpr auto jni_create_function_type =
      query<Family, &Library::create_function_type, Owned<FunctionType>>;
  static constexpr auto jni_create_void_type =
      query<Family, &Library::create_void_type, Owned<Type>>;
  /// The Java int count is sign-extended: -1 is 2^64 - 1.
  static jobject jni_create_array(JNIEnv* env, jobject self, jstring name, jobject element,
                                  jint count);
  static constexpr auto jni_destroy = &Family::jni_destroy;

  // A function returning a bare jobject does not tell which Java class it makes, so createBaseType
  // and createArray spell out their signatures. setProducer needs none: void and jstring already
  // fix its Java types.
  static inline const auto NATIVE_METHODS = natives(
      native<"setProducer", &jni_set_producer>(), native<"createFunction", jni_create_function>(),
      native<"createVariable", jni_create_variable>(),
      native<"createGenericType", jni_create_generic_type>(),
      native<"createEnum", jni_create_enum>(), native<"createTypedef", jni_create_typedef>(),
      native<"createStructure", jni_create_structure>(),
      native<"createBaseType", &jni_create_base_type,
             BaseType(jstring, jint, BaseType::Encoding)>(),
      native<"createFunctionType", jni_create_function_type>(),
      native<"createVoidType", jni_create_void_type>(),
      native<"createArray", &jni_create_array, ArrayType(jstring, Type, jint)>(),
      native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor
