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
  QUOR::Binary* library_binary = generic::Binary::Family::object(binary);
  if (library_binary == nullptr) return nullptr;
  return Family::create<Editor>(QUOR::dwarf::Editor::from_binary(*library_binary));
}

namespace {

/// Holds the Java object's monitor for a scope: what jni_write and jni_destroy of one
/// editor agree through, so that a destroy cannot free the editor between write's
/// read of it and its share of the model. A monitor of that one object, not a lock
/// of the process: two editors never wait for each other.
class MonitorScope {
 public:
  MonitorScope(JNIEnv* env, jobject object)
      : env_(env), object_(object), held_(env->MonitorEnter(object) == JNI_OK) {}
  MonitorScope(const MonitorScope&) = delete;
  MonitorScope& operator=(const MonitorScope&) = delete;
  ~MonitorScope() {
    if (held_) env_->MonitorExit(object_);
  }
  /// False when the JVM could not enter the monitor (its exception pending).
  bool held() const { return held_; }

 private:
  JNIEnv* env_;
  jobject object_;
  bool held_;
};

/// The receiver's editor as a share of its model, which lives until the share is
/// dropped whatever another thread destroys meanwhile; null when it has none.
std::unique_ptr<QUOR::dwarf::Editor> share_of(JNIEnv* env, jobject self) {
  if (self == nullptr) return nullptr;
  const MonitorScope monitor(env, self);
  if (!monitor.held()) return nullptr;
  QUOR::dwarf::Editor* editor = Editor::Family::object(env, self);
  return editor != nullptr ? editor->share() : nullptr;
}

}  // namespace

void Editor::jni_write(JNIEnv* env, jobject self, jstring path) {
  if (self == nullptr || Family::object(env, self) == nullptr) return;
  std::optional<std::string> native_path = java::lang::to_native_path(env, path);
  if (!native_path) {
    // Not a null path, and the JVM did not fail: the path names no file.
    if (path != nullptr && !env->ExceptionCheck()) {
      logging::error("DWARF not written: the path holds U+0000 or an unpaired surrogate");
    }
    return;
  }
  write(env, self, *native_path);
}

Editor::Written Editor::write(JNIEnv* env, jobject self, const std::string& path) {
  // The write holds its own share of the model: the editor, its units and every
  // object of them may be destroyed by other threads while it runs.
  std::unique_ptr<QUOR::dwarf::Editor> editor = share_of(env, self);
  if (editor == nullptr) return Written::kNoEditor;
  if (!editor->write(path)) return Written::kFailed;
  logging::info("DWARF written to {}", path);
  return Written::kWritten;
}

void Editor::jni_destroy(JNIEnv* env, jobject self) {
  if (self == nullptr) return Family::destroy(env, self);
  const MonitorScope monitor(env, self);
  if (monitor.held()) Family::destroy(env, self);
}

}  // namespace quor_jni::dwarf
