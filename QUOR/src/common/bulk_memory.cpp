#include "common/bulk_memory.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#include "QUOR/list_memory.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace QUOR::detail::memory {

namespace {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kBulk = size_t{1} << 20;

/// Whole huge pages, asked for (a hint: refused, the pages are small ones); null
/// when there is no such memory.
void* huge_pages(size_t& size) {
  if (size > SIZE_MAX - kHugePage) return nullptr;
  const size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
  void* data = std::aligned_alloc(kHugePage, rounded);
  if (data == nullptr) return nullptr;
  ::madvise(data, rounded, MADV_HUGEPAGE);
  size = rounded;
  return data;
}
#endif
}  // namespace

void BulkFree::operator()(uint8_t* data) const noexcept { std::free(data); }

BulkBuffer allocate_bulk(size_t& size) {
  void* data = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size >= kBulk) data = huge_pages(size);
#endif
  if (data == nullptr) data = std::malloc(size == 0 ? 1 : size);
  if (data == nullptr) throw std::bad_alloc();
  return BulkBuffer(static_cast<uint8_t*>(data));
}

void prefer_huge_pages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (data == nullptr || size < 2 * kHugePage) return;
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

namespace {
// Each list's block holds the block's own address just before the list, so that
// freeing needs nothing else.
constexpr size_t kOwnAddress = 16;  // and the list stays 16-aligned

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// glibc maps each block over 32 MiB (its largest mmap threshold on 64-bit hosts) on
// its own and unmaps it when freed: such a list is fresh pages every time. It starts
// on a 2 MiB boundary, so that all of it but its tail is huge pages, where a list
// that merely lies across them loses the one at its start; its block is a huge page
// larger, the room before the boundary address space only, never touched. A smaller
// list follows its address in its block (glibc may give it freed memory again), and
// the whole huge pages inside it are asked for.
constexpr size_t kAlwaysMapped = size_t{32} << 20;
bool on_own_boundary(size_t bytes) { return bytes > kAlwaysMapped; }
#else
bool on_own_boundary(size_t) { return false; }
constexpr size_t kHugePage = 0;
#endif
}  // namespace

// Through operator new, as the lists always were: a program that counts what it
// allocates there counts them.
void* allocate_list(size_t bytes) {
  const bool aligned = on_own_boundary(bytes);
  const size_t room = kOwnAddress + (aligned ? kHugePage : 0);
  if (bytes > SIZE_MAX - room) throw std::bad_alloc();
  void* block = ::operator new(bytes + room);
  uintptr_t first = reinterpret_cast<uintptr_t>(block) + kOwnAddress;
  if (aligned) first = (first + kHugePage - 1) & ~(kHugePage - 1);
  auto* data = reinterpret_cast<uint8_t*>(first);
  std::memcpy(data - sizeof block, &block, sizeof block);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (aligned) ::madvise(data, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
#endif
  if (!aligned) prefer_huge_pages(data, bytes);
  return data;
}

void free_list(void* data) noexcept {
  if (data == nullptr) return;
  void* block;
  std::memcpy(&block, static_cast<uint8_t*>(data) - sizeof block, sizeof block);
  ::operator delete(block);
}

void fault_in(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (data != nullptr && size != 0) ::madvise(data, size, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace QUOR::detail::memory
