#pragma once
#include <jni.h>

#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"
#include "accessors.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/ExceptionInfo.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe::aarch64 {

/// quor.pe.aarch64.UnpackedFunction: an ARM64 entry that points to an .xdata record.
class UnpackedFunction {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/aarch64/UnpackedFunction", kImplConstructor};
  using Family = ExceptionInfo::Family;
  using Library = QUOR::PE::unwind_aarch64::UnpackedFunction;

  static constexpr auto jni_is_extended = getter<Family, &Library::is_extended, jboolean>;
  static constexpr auto jni_get_xdata_rva = getter<Family, &Library::xdata_rva, jint>;
  static constexpr auto jni_get_unwind_code_offset =
      getter<Family, &Library::unwind_code_offset, jlong>;
  static constexpr auto jni_get_epilog_scopes_offset =
      getter<Family, &Library::epilog_scopes_offset, jlong>;
  static jlong jni_get_nb_epilog_scopes(JNIEnv* env, jobject self);
  static constexpr auto jni_get_exception_handler_offset =
      getter<Family, &Library::exception_handler_offset, jlong>;
  static jbyteArray jni_get_unwind_code(JNIEnv* env, jobject self);
  static constexpr auto jni_destroy = &Family::jni_destroy;

  // A name or signature that the Java class does not declare makes RegisterNatives fail for the
  // class.
  static inline const auto NATIVE_METHODS =
      natives(native<"isExtended", jni_is_extended>(), native<"getXdataRVA", jni_get_xdata_rva>(),
              native<"getUnwindCodeOffset", jni_get_unwind_code_offset>(),
              native<"getEpilogScopesOffset", jni_get_epilog_scopes_offset>(),
              native<"getNbEpilogScopes", &UnpackedFunction::jni_get_nb_epilog_scopes>(),
              native<"getExceptionHandlerOffset", jni_get_exception_handler_offset>(),
              native<"getUnwindCode", &UnpackedFunction::jni_get_unwind_code>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe::aarch64
