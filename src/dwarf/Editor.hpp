#pragma once
#include <jni.h>

#include <memory>
#include <string>

#include "QUOR/DWARF/Editor.hpp"
#include "accessors.hpp"
#include "dwarf/editor/CompilationUnit.hpp"
#include "generic/Binary.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"

namespace quor_jni::dwarf {

/// quor.dwarf.Editor: a DWARF editor for one binary, owned by its Java object. Its
/// registration registers every other class of the DWARF editor.
class Editor {
 public:
  static constexpr auto kClass =
      jni::Class{"quor/dwarf/Editor", jni::Constructor{"(J)V"}, jni::Field{"impl", "J"}};
  using Handle = JNI<Editor, std::unique_ptr<QUOR::dwarf::Editor>, "impl">;

  static jobject jni_for_binary(JNIEnv* env, jclass cls, jobject binary);
  static constexpr auto jni_create_compilation_unit =
      query<Handle, &QUOR::dwarf::Editor::create_compilation_unit, Owned<editor::CompilationUnit>>;
  /// Logs "DWARF written to {}" once the library has written the file; a failed
  /// write is logged by the library. A path holding U+0000 or an unpaired
  /// surrogate writes nothing.
  static void jni_write(JNIEnv* env, jobject self, jstring path);
  /// Has the library write `editor`'s DWARF to `path`, and logs "DWARF written to {}"
  /// once it is; whether it was.
  static bool write(QUOR::dwarf::Editor& editor, const std::string& path);
  static constexpr auto jni_destroy = &Handle::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(static_native<"forBinary", &jni_for_binary, Editor(generic::Binary)>(),
              native<"createCompilationUnit", jni_create_compilation_unit>(),
              native<"write", &jni_write>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf
