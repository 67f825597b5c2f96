#include "dwarf/BuildIdNatives.hpp"

namespace quor_jni::dwarf {

jbyteArray BuildIdNatives::jni_build_id(JNIEnv* env, jclass, jobject editor) {
  const QUOR::dwarf::Editor* library_editor = Editor::Family::object(env, editor);
  if (library_editor == nullptr) return nullptr;
  const std::vector<uint8_t>& id = library_editor->build_id();  // at most 64 bytes
  const auto length = static_cast<jsize>(id.size());
  jbyteArray array = env->NewByteArray(length);
  if (array == nullptr) return nullptr;  // OutOfMemoryError pending: no other JNI call
  if (length > 0)
    env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(id.data()));
  return array;
}

}  // namespace quor_jni::dwarf
