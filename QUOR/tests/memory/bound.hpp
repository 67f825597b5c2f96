#pragma once
// The allowance every memory bound adds to what a parse keeps and reads.
#include <cstdint>

namespace quor_test::memory {

/// One MiB: headers, names, small tables and the allocator's own rounding.
constexpr uint64_t kSlack = uint64_t{1} << 20;

}  // namespace quor_test::memory
