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
#include "wrapper_class.hpp"

namespace quor_jni::dwarf {

/// quor.dwarf.Editor: a DWARF editor for one binary, owned by its Java object. Its
/// registration registers every other class of the DWARF editor.
class Editor {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/Editor", kImplConstructor, kImplField};
  using Family = JNI<Editor, std::unique_ptr<QUOR::dwarf::Editor>, kImplName>;

  static jobject jni_for_binary(JNIEnv* env, jclass cls, jobject binary);
  static constexpr auto jni_create_compilation_unit =
      query<Family, &QUOR::dwarf::Editor::create_compilation_unit, Owned<editor::CompilationUnit>>;
  /// Logs "DWARF written to {}" once the library has written the file; a failed
  /// write is logged by the library. A path holding U+0000 or an unpaired
  /// surrogate writes nothing.
  static void jni_write(JNIEnv* env, jobject self, jstring path);
  /// What write() did.
  enum class Written { kWritten, kFailed, kNoEditor };
  /// Has the library write the DWARF of `self`'s editor to `path` through a share of
  /// its model (another thread may destroy the editor meanwhile), and logs "DWARF
  /// written to {}" once it is written: jni_write's work, and the checked write's
  /// (internal/Checked.hpp).
  static Written write(JNIEnv* env, jobject self, const std::string& path);
  /// Waits for a write of another thread to take its share of the model first.
  static void jni_destroy(JNIEnv* env, jobject self);

  static inline const auto NATIVE_METHODS =
      natives(static_native<"forBinary", &jni_for_binary, Editor(generic::Binary)>(),
              native<"createCompilationUnit", jni_create_compilation_unit>(),
              native<"write", &jni_write>(), native<"destroy", &jni_destroy>());
};

}  // namespace quor_jni::dwarf
