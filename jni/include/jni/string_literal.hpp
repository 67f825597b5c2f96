#pragma once
// A string usable as a template argument, so that a field or method name can select
// its cached ID at compile time: JNI<Wrapper, Holder, "impl">.
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace jni::metaprogramming {

template <size_t N>
struct StringLiteral {
  constexpr StringLiteral(const char (&text)[N]) { std::copy_n(text, N, value); }  // NOLINT

  constexpr std::string_view view() const { return {value, N - 1}; }
  constexpr const char* c_str() const { return value; }

  char value[N];
};

}  // namespace jni::metaprogramming
