#pragma once
// A buffer of bytes that changes hands: the encoder fills one and gives it to its
// output, which writes it (from a thread of its own) and may hand it back empty.
#include <cstddef>

#include "common/bulk_memory.hpp"

namespace QUOR::dwarf::detail {

struct OwnedBytes {
  QUOR::detail::memory::BulkBuffer data;
  size_t size = 0;      // the bytes to write, from data
  size_t capacity = 0;  // the room data has
};

}  // namespace QUOR::dwarf::detail
