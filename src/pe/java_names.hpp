#pragma once
// The Java getter of each field that QUOR's PE field lists (LoadConfiguration.def,
// CodeIntegrity.def, CHPEMetadataARM64.def) name by its accessor. The rule:
// "get" and the accessor in camel case ("major_version" is getMajorVersion; an
// accessor that starts with get_ or set_ keeps that verb). The Java names that do
// not follow it are listed below, one table per Java class.
//
// Pure constexpr, no JNI: the bridge makes its rows from it, and the PE fixtures
// of the JVM tests name the getters they expect from it.
#include <cstddef>
#include <string>
#include <string_view>

#include "jni/string_literal.hpp"

namespace quor_jni::pe {

struct JavaName {
  std::string_view accessor;
  std::string_view java;
};

// clang-format off
inline constexpr JavaName kLoadConfigurationNames[] = {
    {"decommit_free_block_threshold", "getDeCommitFreeBlockThreshold"},
    {"decommit_total_free_threshold", "getDeCommitTotalFreeThreshold"},
    {"editlist", "getEditList"},
    {"se_handler_table", "getSEHandlerTable"},
    {"se_handler_count", "getSEHandlerCount"},
    {"guard_cf_check_function_pointer", "getGuardCfcCheckFunctionPointer"},
    {"chpe_metadata_pointer", "getCHPEMetadataPointer"},
    {"chpe_metadata", "getCHPEMetadata"},
    {"dynamic_value_reloctable_offset", "getDynamicValueRelocTableOffset"},
    {"dynamic_value_reloctable_section", "getDynamicValueRelocTableSection"},
    {"guard_rf_verify_stackpointer_function_pointer", "getGuardRfVerifyStackPointerFunctionPointer"},
    {"hotpatch_table_offset", "getHotPatchTableOffset"},
    {"enclave_configuration_ptr", "getEnclaveConfigurationPointer"},
    {"guard_eh_continuation_table", "getGuardEHContinuationTable"},
    {"guard_eh_continuation_count", "getGuardEHContinuationCount"},
};
inline constexpr JavaName kCodeIntegrityNames[] = {{"", ""}};  // all follow the rule
inline constexpr JavaName kCHPEMetadataARM64Names[] = {
    {"os_arm64x_dispatch_icall", "getOsArm64xDispatchICall"},
    {"auxiliary_iat", "getAuxiliaryIAT"},
    {"auxiliary_iat_copy", "getAuxiliaryIATCopy"},
};
// clang-format on

namespace detail {

/// A name of at most 96 characters, as the rule or a table makes it.
struct MadeName {
  char text[96] = {};
  size_t size = 0;

  constexpr void append(char c) { text[size++] = c; }
  constexpr std::string_view view() const { return {text, size}; }
};

template <size_t N>
constexpr MadeName java_getter_name(std::string_view accessor, const JavaName (&exceptions)[N]) {
  MadeName out;
  for (const JavaName& e : exceptions) {
    if (e.accessor == accessor) {
      for (char c : e.java) out.append(c);
      return out;
    }
  }
  const bool has_verb = accessor.starts_with("get_") || accessor.starts_with("set_");
  const std::string_view verb = has_verb ? accessor.substr(0, 3) : "get";
  for (char c : verb) out.append(c);
  bool upper = true;
  for (char c : has_verb ? accessor.substr(4) : accessor) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out.append(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return out;
}

}  // namespace detail

/// The Java getter of `accessor`, for the fixtures (at run time).
template <size_t N>
std::string java_getter_name(std::string_view accessor, const JavaName (&exceptions)[N]) {
  return std::string(detail::java_getter_name(accessor, exceptions).view());
}

/// The Java getter of kAccessor as a compile-time string, for a row of NATIVE_METHODS.
template <jni::metaprogramming::StringLiteral kAccessor, const auto& kExceptions>
inline constexpr auto java_getter = [] {
  constexpr detail::MadeName kName = detail::java_getter_name(kAccessor.view(), kExceptions);
  char text[kName.size + 1] = {};
  for (size_t i = 0; i < kName.size; ++i) text[i] = kName.text[i];
  return jni::metaprogramming::StringLiteral<kName.size + 1>(text);
}();

}  // namespace quor_jni::pe
