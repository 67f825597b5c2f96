#include "dwarf/editor/Type.hpp"

#include "dwarf/editor/PointerType.hpp"

namespace quor_jni::dwarf::editor {

jobject Type::jni_get_pointer_to(JNIEnv* env, jobject self) {
  return query<Family, &QUOR::dwarf::editor::Type::pointer_to, Owned<PointerType>>(env, self);
}

// The explicit signature names PointerType, which the function's jobject result hides.
const NativeTable<2> Type::NATIVE_METHODS = natives(
    native<"getPointerTo", &jni_get_pointer_to, PointerType()>(), native<"destroy", jni_destroy>());

}  // namespace quor_jni::dwarf::editor
