#include "dwarf/Editor.hpp"

#include "dwarf/editor/ArrayType.hpp"
#include "dwarf/editor/BaseType.hpp"
#include "dwarf/editor/CompilationUnit.hpp"
#include "dwarf/editor/EnumType.hpp"
#include "dwarf/editor/Function.hpp"
#include "dwarf/editor/FunctionType.hpp"
#include "dwarf/editor/PointerType.hpp"
#include "dwarf/editor/StructType.hpp"
#include "dwarf/editor/Type.hpp"
#include "dwarf/editor/TypeDef.hpp"
#include "dwarf/editor/Variable.hpp"
#include "generic/Binary.hpp"
#include "java/string.hpp"
#include "logging/log.hpp"

namespace quor_jni::dwarf {

jobject Editor::jni_for_binary(JNIEnv*, jclass, jobject binary) {
  // Owned or borrowed, the binary stays its Java object's; the editor copies what
  // it needs from it.
  QUOR::Binary* library_binary = generic::Binary::Handle::object(binary);
  if (library_binary == nullptr) return nullptr;
  return Handle::create<Editor>(QUOR::dwarf::Editor::from_binary(*library_binary));
}

void Editor::jni_write(JNIEnv* env, jobject self, jstring path) {
  QUOR::dwarf::Editor* editor = Handle::object(self);
  if (editor == nullptr) return;
  std::optional<std::string> native_path = java::lang::to_native_path(env, path);
  if (!native_path) {
    // Not a null path, and the JVM did not fail: the path names no file.
    if (path != nullptr && !env->ExceptionCheck()) {
      logging::error("DWARF not written: the path holds U+0000 or an unpaired surrogate");
    }
    return;
  }
  write(*editor, *native_path);
}

bool Editor::write(QUOR::dwarf::Editor& editor, const std::string& path) {
  if (!editor.write(path)) return false;
  logging::info("DWARF written to {}", path);
  return true;
}

}  // namespace quor_jni::dwarf
