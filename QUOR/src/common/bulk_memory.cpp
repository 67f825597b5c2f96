#include "common/bulk_memory.hpp"

#include <cstdlib>
#include <new>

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

}  // namespace QUOR::detail::memory
