#pragma once
// The Java side of the fields that QUOR's PE field lists (LoadConfiguration.def,
// CodeIntegrity.def, CHPEMetadataARM64.def) describe by width, so that their getter
// rows are made from the lists:
//
//   static constexpr auto fn = getter<Family, &T::name, plain_java_t<w32, w64>>;
//   native<"getName", fn>()
#include <jni.h>

#include <type_traits>

#include "QUOR/PE/field_width.hpp"
#include "java/optional.hpp"

namespace quor_jni::pe {

/// The Java integer of a plain field: its bits unchanged, as short, int or long.
template <unsigned pe32_width, unsigned pe64_width>
using plain_java_t = std::conditional_t<
    sizeof(QUOR::PE::detail::load_config_field_t<pe32_width, pe64_width>) == 2, jshort,
    std::conditional_t<sizeof(QUOR::PE::detail::load_config_field_t<pe32_width, pe64_width>) == 4,
                       jint, jlong>>;

/// The Java optional of a later field: OptionalLong for 64 bits, else OptionalInt (a
/// 16-bit field zero-extended, a 32-bit one with its bits unchanged).
template <unsigned pe32_width, unsigned pe64_width>
using optional_java_t =
    std::conditional_t<sizeof(QUOR::PE::detail::load_config_field_t<pe32_width, pe64_width>) == 8,
                       java::util::OptionalLong, java::util::OptionalInt>;

}  // namespace quor_jni::pe
