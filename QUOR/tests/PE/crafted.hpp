#pragma once
// Small PE images made by the tests, for what no toolchain of the machine makes: one
// section (".data" at RVA 0x1000) holding `data`, the data directories given, and
// little-endian writers to fill the data.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace quor_pe_test {

constexpr uint32_t DATA_RVA = 0x1000;
constexpr uint32_t DATA_OFFSET = 0x200;  // the headers take 0x200 bytes

struct CraftedImage {
  bool pe32_plus = true;
  uint16_t machine = 0x8664;
  uint64_t imagebase = 0x140000000;
  uint32_t number_of_rva_and_sizes = 16;
  /// Directory index -> (RVA, size).
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> directories;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> build(const CraftedImage& image);

/// Little-endian writers that grow `bytes` as needed.
void put(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value, unsigned width);
inline void put16(std::vector<uint8_t>& b, uint64_t o, uint64_t v) { put(b, o, v, 2); }
inline void put32(std::vector<uint8_t>& b, uint64_t o, uint64_t v) { put(b, o, v, 4); }
inline void put64(std::vector<uint8_t>& b, uint64_t o, uint64_t v) { put(b, o, v, 8); }
uint64_t get(const std::vector<uint8_t>& bytes, uint64_t offset, unsigned width);

/// Where things sit in a built image (for tests that patch it).
constexpr uint64_t E_LFANEW = 0x40;
constexpr uint64_t COFF_HEADER = E_LFANEW + 4;
constexpr uint64_t OPTIONAL_HEADER = COFF_HEADER + 20;

}  // namespace quor_pe_test
