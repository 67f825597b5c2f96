#pragma once
// Memory for the buffers that QUOR fills in bulk: the DWARF encoder's sections,
// megabytes each, made fresh for every write. (The parsers' lists, whose allocator
// is public, QUOR/list_memory.hpp, take theirs from the same source file.)
#include <cstddef>
#include <cstdint>
#include <memory>

namespace QUOR::detail::memory {

/// Frees what allocate_bulk() gave.
struct BulkFree {
  void operator()(uint8_t* data) const noexcept;
};
using BulkBuffer = std::unique_ptr<uint8_t[], BulkFree>;

/// A buffer of at least `size` bytes; `size` becomes what it holds. From 1 MiB up
/// it is made of whole 2 MiB huge pages where the system gives them on request
/// (Linux's transparent huge pages): a fresh buffer then costs one fault per 2 MiB
/// rather than one per 4 KiB page, which was a third of the encoder's time. Throws
/// std::bad_alloc, as new does.
BulkBuffer allocate_bulk(size_t& size);

/// The same request for memory the caller has already (a vector's), as far as
/// whole huge pages fit inside it; nothing for less than 4 MiB.
void prefer_huge_pages(void* data, size_t size);

/// Has the system give the pages of `data` now, on the calling thread, without
/// changing what they hold (Linux's MADV_POPULATE_WRITE; nothing where there is
/// no such request). A fresh page can take a millisecond to fault in (a virtual
/// machine's host backs it then): a thread with nothing else to do takes that on
/// for the one that fills the buffer.
void fault_in(void* data, size_t size);

}  // namespace QUOR::detail::memory
