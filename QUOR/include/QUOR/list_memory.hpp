#pragma once
// Memory for the lists a parse fills by the million (an ELF file's relocations, a PE
// image's exception entries), each allocated once at its final size and filled once.
// A large one is fresh memory from the system, which faults in page by page: huge
// pages cost a fault per 2 MiB of it rather than per 4 KiB, and on Linux a list over
// 32 MiB starts on a 2 MiB boundary so that all of it but its tail can be huge pages.
// Freed, it goes back to the allocator as any block does: nothing is kept.
#include <cstddef>
#include <cstdint>
#include <new>

namespace QUOR {
namespace detail::memory {

/// Room for `bytes`, aligned as operator new aligns; throws std::bad_alloc.
void* allocate_list(size_t bytes);
/// Frees what allocate_list() gave; null is ignored.
void free_list(void* data) noexcept;

}  // namespace detail::memory

/// What frees a list that detail::memory::allocate_list() gave.
struct list_free {
  void operator()(void* data) const noexcept { detail::memory::free_list(data); }
};

/// The allocator of such lists, for a std::vector that is reserved once.
template <class T>
class list_allocator {
 public:
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "as operator new aligns");
  using value_type = T;

  list_allocator() = default;
  template <class U>
  list_allocator(const list_allocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::memory::allocate_list(n * sizeof(T)));
  }
  void deallocate(T* data, size_t) noexcept { detail::memory::free_list(data); }

  template <class U>
  bool operator==(const list_allocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const list_allocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace QUOR
