#include "pe/ExceptionInfo.hpp"

#include <type_traits>

#include "QUOR/PE/exception_cast.hpp"
#include "pe/RuntimeFunctionAArch64.hpp"
#include "pe/RuntimeFunctionX64.hpp"
#include "pe/aarch64/PackedFunction.hpp"
#include "pe/aarch64/UnpackedFunction.hpp"

namespace quor_jni::pe {

namespace {
/// The Java class of each entry form that has one.
template <class Form>
struct JavaClassOf {};
template <>
struct JavaClassOf<QUOR::PE::RuntimeFunctionX64> {
  using type = RuntimeFunctionX64;
};
template <>
struct JavaClassOf<QUOR::PE::unwind_aarch64::UnpackedFunction> {
  using type = aarch64::UnpackedFunction;
};
template <>
struct JavaClassOf<QUOR::PE::unwind_aarch64::PackedFunction> {
  using type = aarch64::PackedFunction;
};
}  // namespace

jobject ExceptionInfo::wrap(QUOR::PE::ExceptionInfo& entry, const Lender& lender) {
  return QUOR::PE::visit_form(entry, [&lender](auto& form) -> jobject {
    using Form = std::remove_reference_t<decltype(form)>;
    if constexpr (requires { typename JavaClassOf<Form>::type; }) {
      return Family::create<typename JavaClassOf<Form>::type>(form, lender);
    } else {
      return nullptr;  // the reserved ARM64 flag
    }
  });
}

}  // namespace quor_jni::pe
