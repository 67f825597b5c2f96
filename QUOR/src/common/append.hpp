#pragma once
// Appending to a std::vector in a hot loop with the vector's growth kept out of the
// loop's code. Since C++20, std::vector's growth is constexpr, so inline, and GCC 12
// expands the whole reallocation inside every loop that appends, where it takes
// registers the loop needs. Here the growth is a call, on a cold path, and past it the
// compiler knows that there is room: what is left inline is a store and a bump.
#include <utility>
#include <vector>

namespace QUOR::detail {

/// Makes room for one more element, as emplace_back would.
template <class T, class Allocator>
[[gnu::noinline, gnu::cold]] void grow_for_one(std::vector<T, Allocator>& v) {
  v.reserve(v.capacity() < 4 ? 4 : 2 * v.capacity());
}

/// v.emplace_back(args...), its growth out of line.
template <class T, class Allocator, class... Args>
[[gnu::always_inline]] inline T& append(std::vector<T, Allocator>& v, Args&&... args) {
  if (v.size() == v.capacity()) grow_for_one(v);
  if (v.size() >= v.capacity()) __builtin_unreachable();  // so emplace_back does not grow
  return v.emplace_back(std::forward<Args>(args)...);
}

}  // namespace QUOR::detail
