#include "dwarf/editor/CompilationUnit.hpp"

namespace quor_jni::dwarf::editor {

namespace {
/// A Java int of a size or count, sign-extended to the library's 64 bits.
uint64_t sign_extended(jint value) { return static_cast<uint64_t>(int64_t{value}); }
}  // namespace

void CompilationUnit::jni_set_producer(JNIEnv* env, jobject self, jstring producer) {
  Library* unit = Family::object(self);
  if (unit == nullptr) return;
  if (auto text = java_argument<std::string>::from(env, producer)) unit->set_producer(*text);
}

// Arguments are converted one at a time: a failed conversion may leave a Java
// exception pending, and then no other JNI call may be made.

jobject CompilationUnit::jni_create_base_type(JNIEnv* env, jobject self, jstring name, jint size,
                                              jobject encoding) {
  Library* unit = Family::object(self);
  if (unit == nullptr) return nullptr;
  auto type_name = java_argument<std::string>::from(env, name);
  if (!type_name) return nullptr;
  auto kind = java_argument<QUOR::dwarf::editor::BaseType::ENCODING>::from(env, encoding);
  if (!kind) return nullptr;
  return java_result<Owned<BaseType>>::from(
      unit->create_base_type(*type_name, sign_extended(size), *kind));
}

jobject CompilationUnit::jni_create_array(JNIEnv* env, jobject self, jstring name, jobject element,
                                          jint count) {
  Library* unit = Family::object(self);
  if (unit == nullptr) return nullptr;
  auto array_name = java_argument<std::string>::from(env, name);
  if (!array_name) return nullptr;
  auto element_type = java_argument<QUOR::dwarf::editor::Type>::from(env, element);
  if (!element_type) return nullptr;
  return java_result<Owned<ArrayType>>::from(
      unit->create_array(*array_name, *element_type, sign_extended(count)));
}

}  // namespace quor_jni::dwarf::editor
