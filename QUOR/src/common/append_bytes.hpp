#pragma once
// Appending bytes of a file to the buffer that keeps them (the unwind codes of a PE
// binary's records), in one call out of the decoder's code. Resizing the buffer and
// reading into it had the bytes zero-filled and then copied, and since the decoders
// know the count is small (at most 1 KiB), GCC expanded both in place as `rep stos`
// and `rep movs`, slow at such sizes; the zero fill came inline with C++20, whose
// std::vector growth is constexpr, so inline. Here the bytes are copied once, by
// memcpy.
#include <cstdint>
#include <vector>

#include "common/reader.hpp"

namespace QUOR::detail {

/// Appends the `count` bytes of `file` at `offset`, which the view holds, to `out`;
/// zeros for those the file no longer gives (it may have shrunk since it was opened).
void append_bytes(const Reader& file, uint64_t offset, uint64_t count, std::vector<uint8_t>& out);

}  // namespace QUOR::detail
