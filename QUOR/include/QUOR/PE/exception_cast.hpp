#pragma once
// An exception entry as its form. Entries are plain records without a vtable: their
// form follows from ExceptionInfo::arch() and, for ARM64, from
// RuntimeFunctionAArch64::flag().
#include <type_traits>

#include "QUOR/PE/ExceptionInfo.hpp"
#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/unwind_aarch64/PackedFunction.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"

namespace QUOR::PE {

/// Whether `entry` has the form `Form` (or one derived from it).
template <class Form>
bool has_form(const ExceptionInfo& entry) {
  using Flag = RuntimeFunctionAArch64::PACKED_FLAGS;
  using F = std::remove_cv_t<Form>;
  if constexpr (std::is_same_v<F, ExceptionInfo>) {
    return true;
  } else if constexpr (std::is_same_v<F, RuntimeFunctionX64>) {
    return entry.arch() == ExceptionInfo::ARCH::X86_64;
  } else {
    if (entry.arch() != ExceptionInfo::ARCH::ARM64) return false;
    const Flag flag = static_cast<const RuntimeFunctionAArch64&>(entry).flag();
    if constexpr (std::is_same_v<F, RuntimeFunctionAArch64>) {
      return true;
    } else if constexpr (std::is_same_v<F, unwind_aarch64::PackedFunction>) {
      return flag == Flag::PACKED || flag == Flag::PACKED_FRAGMENT;
    } else {
      static_assert(std::is_same_v<F, unwind_aarch64::UnpackedFunction>, "not an entry form");
      return flag == Flag::UNPACKED;
    }
  }
}

/// `entry` as `Form`, or null when it has another form.
template <class Form>
Form* exception_cast(ExceptionInfo* entry) {
  return entry != nullptr && has_form<Form>(*entry) ? static_cast<Form*>(entry) : nullptr;
}
template <class Form>
const Form* exception_cast(const ExceptionInfo* entry) {
  return entry != nullptr && has_form<Form>(*entry) ? static_cast<const Form*>(entry) : nullptr;
}

}  // namespace QUOR::PE
