#pragma once
#include <jni.h>

#include <memory>

#include "QUOR/DWARF/editor/StructType.hpp"
#include "dwarf/editor/Type.hpp"
#include "jni/class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.StructType: a class, structure or union and its members.
class StructType : public TypeKindNatives {
 public:
  static constexpr auto kClass =
      jni::Class{"quor/dwarf/editor/StructType", jni::Constructor{"(J)V"}};

  /// quor.dwarf.editor.StructType$Member: the Java object of an added member. The
  /// class has no natives, so nothing could ever release a handle it held; and a
  /// library member keeps the editor's whole model alive. So the library member is
  /// released at once (the member stays in the structure) and the Java object is
  /// made with no handle (impl 0).
  class Member {
   public:
    static constexpr auto kClass =
        jni::Class{"quor/dwarf/editor/StructType$Member", jni::Constructor{"(J)V"}};
  };

  static bool register_natives(JNIEnv* env);

  /// The Java int is sign-extended: -1 is a size of 2^64 - 1.
  static jobject jni_set_size(JNIEnv* env, jobject self, jint size);
  static jobject jni_add_member(JNIEnv* env, jobject self, jstring name, jobject type,
                                jlong offset);

  static inline const auto NATIVE_METHODS = natives(
      native<"setSize", "(I)Lquor/dwarf/editor/StructType;", &jni_set_size>(),
      native<"addMember",
             "(Ljava/lang/String;Lquor/dwarf/editor/Type;J)Lquor/dwarf/editor/StructType$Member;",
             &jni_add_member>(),
      native<"destroy", "()V", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor
