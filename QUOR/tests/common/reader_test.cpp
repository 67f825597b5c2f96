/*
 * Checks the bounds-checked byte reader against small in-memory buffers. Each test builds a reader
 * over a local vector, then compares reads and slices with hand-computed values, or expects an
 * empty result where the range does not fit. The last test covers the count limiter on its own.
 */
#include "common/reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using QUOR::detail::Endian;
using QUOR::detail::Reader;

TEST(Reader, ReadsInBothByteOrders) {
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  Reader le(bytes.data(), bytes.size(), Endian::little);
  Reader be(bytes.data(), bytes.size(), Endian::big);
  EXPECT_EQ(le.read<uint32_t>(0), 0x04030201u);
  EXPECT_EQ(be.read<uint32_t>(0), 0x01020304u);
  EXPECT_EQ(be.read<uint64_t>(0), 0x0102030405060708u);
  EXPECT_EQ(le.read_word(4, 4), 0x08070605u);
  // A width of 3 is refused even though eight bytes are there.
  EXPECT_EQ(le.read_word(0, 3), std::nullopt);
}

TEST(Reader, RefusesEveryReadThatDoesNotFit) {
  const std::vector<uint8_t> bytes(16, 0xAA);
  Reader r(bytes.data(), bytes.size());
  EXPECT_TRUE(r.read<uint64_t>(8).has_value());
  EXPECT_FALSE(r.read<uint64_t>(9).has_value());
  EXPECT_FALSE(r.read<uint8_t>(16).has_value());
  // Offsets near the top of the range must not wrap around.
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  // max - 1 + 4 wraps to 2, which a plain end <= size check would accept.
  EXPECT_FALSE(r.read<uint32_t>(max - 1).has_value());
  EXPECT_FALSE(r.contains(8, max));
  EXPECT_FALSE(r.slice(4, max - 2).has_value());
  // An empty range exactly at the end still fits.
  EXPECT_TRUE(r.contains(16, 0));
  uint8_t out[4];
  EXPECT_FALSE(r.read_bytes(14, out, 4));
}

TEST(Reader, CStringNeedsItsTerminator) {
  const std::vector<uint8_t> bytes = {'a', 'b', 0, 'c', 'd'};
  Reader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.read_cstring(0), "ab");
  EXPECT_EQ(r.read_cstring(2), "");
  EXPECT_EQ(r.read_cstring(3), std::nullopt);     // runs off the end
  // The terminator is the third byte, outside a limit of 2.
  EXPECT_EQ(r.read_cstring(0, 2), std::nullopt);  // longer than allowed
}

TEST(Reader, SlicesKeepTheirBounds) {
  const std::vector<uint8_t> bytes = {0, 1, 2, 3, 4, 5, 6, 7};
  Reader r(bytes.data(), bytes.size(), Endian::big);
  auto s = r.slice(2, 4);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->size(), 4u);
  EXPECT_EQ(s->read<uint16_t>(0), 0x0203);
  // Bytes 1 to 4 would fit the parent, but the slice ends at 4.
  EXPECT_FALSE(s->read<uint32_t>(1).has_value());
}

TEST(Reader, CapCountIsBoundByRemainingBytes) {
  // 100 bytes hold ten 10-byte entries, whatever count is claimed.
  EXPECT_EQ(QUOR::detail::cap_count(1u << 30, 100, 10), 10u);
  EXPECT_EQ(QUOR::detail::cap_count(3, 100, 10), 3u);
  EXPECT_EQ(QUOR::detail::cap_count(3, 100, 0), 0u);
}
