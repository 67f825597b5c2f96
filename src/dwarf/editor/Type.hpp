#pragma once
#include <jni.h>

#include <functional>
#include <memory>
#include <optional>

#include "QUOR/DWARF/editor/Type.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::dwarf::editor {

/// quor.dwarf.editor.Type: a type of a compilation unit. Its `impl` serves every
/// kind (the Java subclasses PointerType, BaseType, ...): the handle owns the
/// library type of the concrete kind, deleted through the library's virtual
/// destructor, and a kind's natives use it as that kind.
class Type {
 public:
  static constexpr auto kClass = jni::Class{"quor/dwarf/editor/Type", kImplConstructor, kImplField};
  using Family = JNI<Type, std::unique_ptr<QUOR::dwarf::editor::Type>, kImplName>;

  /// Defined beside PointerType, whose objects it makes.
  static jobject jni_get_pointer_to(JNIEnv* env, jobject self);
  static constexpr auto jni_destroy = &Family::jni_destroy;

  /// Made beside PointerType, whose class its first row names.
  static const NativeTable<2> NATIVE_METHODS;
};

/// The natives of a type kind that adds nothing to Type but its own destroy(),
/// which is Type's release.
struct TypeKindNatives {
  using Family = Type::Family;
  static constexpr auto jni_destroy = &Family::jni_destroy;
  static inline const auto NATIVE_METHODS = natives(native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::dwarf::editor

namespace quor_jni {

/// A type argument (`const Type&` in the library): an object of Type or of any of
/// its subclasses; a null or destroyed one passes nothing to the library.
template <>
struct java_argument<QUOR::dwarf::editor::Type> {
  using type = jobject;
  using in_java = dwarf::editor::Type;
  static std::optional<std::reference_wrapper<const QUOR::dwarf::editor::Type>> from(
      JNIEnv*, jobject object) {
    const QUOR::dwarf::editor::Type* type = dwarf::editor::Type::Family::object(object);
    if (type == nullptr) return std::nullopt;
    return std::cref(*type);
  }
};

}  // namespace quor_jni
