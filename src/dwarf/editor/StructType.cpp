#include "dwarf/editor/StructType.hpp"

namespace quor_jni::dwarf::editor {

namespace {
auto* structure(jobject self) {
  return static_cast<QUOR::dwarf::editor::StructType*>(StructType::Family::object(self));
}
}  // namespace

jobject StructType::jni_set_size(JNIEnv*, jobject self, jint size) {
  if (auto* type = structure(self)) type->set_size(static_cast<uint64_t>(int64_t{size}));
  return self;
}

jobject StructType::jni_add_member(JNIEnv* env, jobject self, jstring name, jobject type,
                                   jlong offset) {
  // One argument at a time: a failed conversion may leave a Java exception pending,
  // and then no other JNI call may be made.
  auto* aggregate = structure(self);
  if (aggregate == nullptr) return nullptr;
  auto member_name = java_argument<std::string>::from(env, name);
  if (!member_name) return nullptr;
  auto member_type = java_argument<QUOR::dwarf::editor::Type>::from(env, type);
  if (!member_type) return nullptr;
  if (aggregate->add_member(*member_name, *member_type, offset) == nullptr) return nullptr;
  return new_object_without_handle<Member::kClass>();
}

}  // namespace quor_jni::dwarf::editor
