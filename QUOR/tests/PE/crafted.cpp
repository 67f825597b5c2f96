/*
 * Assembles a minimal PE image in memory: headers written at fixed offsets into a zeroed block,
 * then the caller's data appended as the single section. Header fields that are not written stay
 * zero. The same little-endian writer serves the headers here and the tests that fill the data,
 * and a matching reader takes values back out.
 */
#include "PE/crafted.hpp"

namespace quor_pe_test {

// Writes the low `width` bytes of `value`, dropping higher ones, and fills any gap with zeros. On
// an empty vector, put(b, 2, 0x1234, 2) leaves 00 00 34 12.
void put(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value, unsigned width) {
  if (bytes.size() < offset + width) bytes.resize(offset + width);
  for (unsigned i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Unlike put, this does not grow the vector: at() throws when the range passes the end.
uint64_t get(const std::vector<uint8_t>& bytes, uint64_t offset, unsigned width) {
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) value |= uint64_t{bytes.at(offset + i)} << (8 * i);
  return value;
}

std::vector<uint8_t> build(const CraftedImage& image) {
  // The headers must fit in this block, since the data is appended at its end and has to land at
  // DATA_OFFSET. For PE32+ the section header starts at 0x58 + 240 = 0x148 and ends at 0x170.
  std::vector<uint8_t> out(DATA_OFFSET, 0);
  put16(out, 0, 0x5a4d);
  put32(out, 0x3c, E_LFANEW);
  put32(out, E_LFANEW, 0x4550);

  const uint64_t dirs = image.pe32_plus ? 112 : 96;
  const uint64_t sizeof_opt = dirs + 16 * 8;
  put16(out, COFF_HEADER, image.machine);
  put16(out, COFF_HEADER + 2, 1);  // one section
  put16(out, COFF_HEADER + 16, sizeof_opt);
  put16(out, COFF_HEADER + 18, image.pe32_plus ? 0x22 : 0x102);

  const uint64_t opt = OPTIONAL_HEADER;
  put16(out, opt, image.pe32_plus ? 0x20b : 0x10b);
  if (image.pe32_plus) {
    put64(out, opt + 24, image.imagebase);
  } else {
    put32(out, opt + 28, image.imagebase);
  }
  put32(out, opt + 32, 0x1000);  // SectionAlignment
  put32(out, opt + 36, 0x200);   // FileAlignment
  put32(out, opt + 56, DATA_RVA + 0x1000 + static_cast<uint32_t>(image.data.size()));
  put32(out, opt + 60, DATA_OFFSET);  // SizeOfHeaders
  // The directory count is the last word before the directories: offset 108 in PE32+, 92 in PE32.
  put32(out, opt + dirs - 4, image.number_of_rva_and_sizes);
  for (const auto& [index, entry] : image.directories) {
    // Room is reserved for 16 directories, so an index of 16 or more would land in the section
    // header.
    put32(out, opt + dirs + 8 * index, entry.first);
    put32(out, opt + dirs + 8 * index + 4, entry.second);
  }

  const uint64_t section = opt + sizeof_opt;
  const char name[8] = {'.', 'd', 'a', 't', 'a'};
  for (int i = 0; i < 8; ++i) out[section + i] = static_cast<uint8_t>(name[i]);
  put32(out, section + 8, image.data.size());  // VirtualSize
  put32(out, section + 12, DATA_RVA);
  put32(out, section + 16, image.data.size());  // SizeOfRawData
  put32(out, section + 20, DATA_OFFSET);
  put32(out, section + 36, 0xc0000040);  // initialised data, read, write

  out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

}  // namespace quor_pe_test
