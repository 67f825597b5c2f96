#pragma once
// The Java side of the fields that QUOR's PE field lists (LoadConfiguration.def,
// CodeIntegrity.def, CHPEMetadataARM64.def) describe by width, so that their getter
// rows are made from the lists:
//
//   static constexpr auto fn = getter<Handle, &T::name, plain_java_t<w32, w64>>;
//   native<"getName", getter_signature<plain_java_t<w32, w64>>, fn>()
#include <jni.h>

#include <type_traits>

#include "QUOR/PE/field_width.hpp"
#include "java/optional.hpp"
#include "jni/string_literal.hpp"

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

/// The JNI signature of a getter without arguments returning J.
template <class J>
inline constexpr auto getter_signature = [] {
  using jni::metaprogramming::StringLiteral;
  if constexpr (std::is_same_v<J, jshort>)
    return StringLiteral("()S");
  else if constexpr (std::is_same_v<J, jint>)
    return StringLiteral("()I");
  else if constexpr (std::is_same_v<J, jlong>)
    return StringLiteral("()J");
  else if constexpr (std::is_same_v<J, java::util::OptionalLong>)
    return StringLiteral("()Ljava/util/OptionalLong;");
  else if constexpr (std::is_same_v<J, java::util::OptionalInt>)
    return StringLiteral("()Ljava/util/OptionalInt;");
  else
    static_assert(!sizeof(J), "no getter signature for this Java type");
}();

}  // namespace quor_jni::pe
