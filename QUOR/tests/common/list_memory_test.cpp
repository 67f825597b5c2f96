// The allocator of the parsers' large lists (QUOR/list_memory.hpp): room for every
// byte asked for, aligned as operator new aligns, freed whole; on Linux a list over
// 32 MiB starts on a 2 MiB boundary, so that huge pages can back all of it but its tail.
#include "QUOR/list_memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMiB = size_t{1} << 20;

class ListMemory : public testing::TestWithParam<size_t> {};

TEST_P(ListMemory, HoldsItsBytesAlignedAndFreesThemWhole) {
  const size_t bytes = GetParam();
  auto* data = static_cast<uint8_t*>(QUOR::detail::memory::allocate_list(bytes));
  ASSERT_NE(data, nullptr);
  const auto address = reinterpret_cast<uintptr_t>(data);
  EXPECT_EQ(address % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
#if defined(__linux__)
  if (bytes > 32 * kMiB) {
    EXPECT_EQ(address % (2 * kMiB), 0u);
  }
#endif
  // Its first and last bytes are its own (the sanitizers' build checks the bounds).
  if (bytes > 0) {
    data[bytes - 1] = 2;
    data[0] = 1;
    EXPECT_EQ(data[bytes - 1], bytes == 1 ? 1 : 2);
  }
  QUOR::detail::memory::free_list(data);
}

// Either side of a huge page and of 32 MiB, where the layout changes.
INSTANTIATE_TEST_SUITE_P(Sizes, ListMemory,
                         testing::Values(size_t{0}, size_t{1}, size_t{4096}, 2 * kMiB - 1, 2 * kMiB,
                                         3 * kMiB + 5, 32 * kMiB, 32 * kMiB + 1, 40 * kMiB + 7));

TEST(ListMemory, FreeingNothingIsNothing) { QUOR::detail::memory::free_list(nullptr); }

TEST(ListMemory, AVectorReservedOnceKeepsItsElementsThere) {
  std::vector<uint64_t, QUOR::list_allocator<uint64_t>> list;
  list.reserve(5 * kMiB);  // 40 MiB: a list of the large kind
  const uint64_t* first = list.data();
  for (uint64_t i = 0; i < 5 * kMiB; i += 4096) list.push_back(i);
  EXPECT_EQ(list.data(), first);
  EXPECT_EQ(list.back(), 5 * kMiB - 4096);
}

}  // namespace
