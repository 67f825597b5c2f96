#pragma once
// An exception entry as its form, which the parser decided once and the entry keeps
// (ExceptionInfo::form()): entries are plain records without a vtable.
#include <type_traits>

#include "QUOR/PE/ExceptionInfo.hpp"
#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/unwind_aarch64/PackedFunction.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"

namespace QUOR::PE {

namespace detail {
template <class Form, class Entry>
auto& as_form(Entry& entry) {
  return static_cast<std::conditional_t<std::is_const_v<Entry>, const Form, Form>&>(entry);
}
}  // namespace detail

/// Calls `visit` with `entry` as the class of its form (RuntimeFunctionX64&,
/// unwind_aarch64::UnpackedFunction&, unwind_aarch64::PackedFunction& or, for the
/// reserved ARM64 flag, RuntimeFunctionAArch64&) and returns what it returns.
template <class Entry, class Visit>
decltype(auto) visit_form(Entry& entry, Visit&& visit) {
  static_assert(std::is_same_v<std::remove_const_t<Entry>, ExceptionInfo>);
  using Form = ExceptionInfo::FORM;
  switch (entry.form()) {
    case Form::X86_64: return visit(detail::as_form<RuntimeFunctionX64>(entry));
    case Form::ARM64_UNPACKED:
      return visit(detail::as_form<unwind_aarch64::UnpackedFunction>(entry));
    case Form::ARM64_PACKED: return visit(detail::as_form<unwind_aarch64::PackedFunction>(entry));
    case Form::ARM64_RESERVED: return visit(detail::as_form<RuntimeFunctionAArch64>(entry));
  }
  return visit(entry);  // no parser makes another value
}

/// Whether `entry` has the form `Form` (or one derived from it).
template <class Form>
bool has_form(const ExceptionInfo& entry) {
  using F = std::remove_cv_t<Form>;
  static_assert(std::is_base_of_v<ExceptionInfo, F>, "not an entry form");
  return visit_form(entry, [](const auto& form) {
    return std::is_base_of_v<F, std::remove_cv_t<std::remove_reference_t<decltype(form)>>>;
  });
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
