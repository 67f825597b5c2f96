#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/DWARF/editor/StructType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.StructType: a class, structure or union and its members.
class StructType : public TypeKindNatives {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/StructType", kImplConstructor};

  /// quor.dwarf.editor.StructType$Member: the Java object of an added member. The
  /// class has no natives, so nothing could ever release a handle it held; and a
  /// library member keeps the editor's whole model alive. So the library member is
  /// released at once (the member stays in the structure) and the Java object is
  /// made with no handle (impl 0).
  class Member {
   public:
    static constexpr auto kClass =
        jni::Class{"quor/dwarf/editor/StructType$Member", kImplConstructor};
  };

  /// quor.dwarf.editor.StructType$Type, the Java enum of the library's TYPE.
  struct Kind {
    static constexpr auto kClass = jni::Class{"quor/dwarf/editor/StructType$Type"};
  };

  /// The Java int is sign-extended: -1 is a size of 2^64 - 1.
  static jobject jni_set_size(JNIEnv* env, jobject self, jint size);
  static jobject jni_add_member(JNIEnv* env, jobject self, jstring name, jobject type,
                                jlong offset);

  static inline const auto NATIVE_METHODS =
      natives(native<"setSize", &jni_set_size, StructType(jint)>(),
              native<"addMember", &jni_add_member, Member(jstring, Type, jlong)>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor

template <>
struct quor_jni::java_enum<QUOR::dwarf::editor::StructType::TYPE> {
  using type = dwarf::editor::StructType::Kind;
};
