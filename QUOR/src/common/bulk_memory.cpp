#include "common/bulk_memory.hpp"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace QUOR::detail::memory {

namespace {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr bool kHugePagesOnRequest = true;
#else
constexpr bool kHugePagesOnRequest = false;
#endif
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kBulk = size_t{1} << 20;

void advise_huge_pages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  ::madvise(data, size, MADV_HUGEPAGE);  // a hint: refused, the pages are small ones
#else
  (void)data;
  (void)size;
#endif
}
}  // namespace

void BulkFree::operator()(uint8_t* data) const noexcept { std::free(data); }

BulkBuffer allocate_bulk(size_t& size) {
  if (kHugePagesOnRequest && size >= kBulk) {
    if (size > SIZE_MAX - kHugePage) throw std::bad_alloc();
    const size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* data = std::aligned_alloc(kHugePage, rounded);
    if (data == nullptr) throw std::bad_alloc();
    advise_huge_pages(data, rounded);
    size = rounded;
    return BulkBuffer(static_cast<uint8_t*>(data));
  }
  void* data = std::malloc(size == 0 ? 1 : size);
  if (data == nullptr) throw std::bad_alloc();
  return BulkBuffer(static_cast<uint8_t*>(data));
}

void prefer_huge_pages(void* data, size_t size) {
  if (!kHugePagesOnRequest || data == nullptr || size < 2 * kHugePage) return;
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) advise_huge_pages(reinterpret_cast<void*>(first), end - first);
}

}  // namespace QUOR::detail::memory
