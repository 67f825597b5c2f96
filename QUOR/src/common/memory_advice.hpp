#pragma once
// Hints to the system about memory that QUOR fills in bulk.
#include <cstddef>

namespace QUOR::detail::memory {

/// Buffers at least this large are worth the hint below.
inline constexpr size_t kHugePagesWorthIt = size_t{4} << 20;

/// Asks for huge pages behind the `size` bytes at `data`, which the caller is about
/// to fill: a fresh buffer of tens of megabytes then costs a fault per 2 MiB rather
/// than per 4 KiB page. A hint only, taken where the system has transparent huge
/// pages on request (Linux), and nothing elsewhere.
void prefer_huge_pages(void* data, size_t size);

}  // namespace QUOR::detail::memory
