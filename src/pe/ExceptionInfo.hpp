#pragma once
#include <jni.h>

#include "QUOR/PE/ExceptionInfo.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe {

/// quor.pe.ExceptionInfo: one exception entry, borrowed from the binary. Its `impl`
/// serves every entry class (RuntimeFunctionX64, the ARM64 ones).
class ExceptionInfo {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/ExceptionInfo", kImplField};
  using Family = JNI<ExceptionInfo, canbe_unique<QUOR::PE::ExceptionInfo>, kImplName>;

  /// A new object of the Java class of the entry's form, as the parser decided it:
  /// RuntimeFunctionX64 for an x86-64 entry, UnpackedFunction (flag 0) or
  /// PackedFunction (flags 1 and 2) for an ARM64 one; null for the reserved flag 3.
  static jobject wrap(QUOR::PE::ExceptionInfo& entry, const Lender& lender);

  static constexpr auto jni_get_rva = getter<Family, &QUOR::PE::ExceptionInfo::rva, jint>;
  static constexpr auto jni_get_offset = getter<Family, &QUOR::PE::ExceptionInfo::offset, jint>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"getRVA", jni_get_rva>(), native<"getOffset", jni_get_offset>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
