/*
 * Answers queries on a parsed ELF image from the header, segments and sections stored in it. A
 * file offset is translated by finding the LOAD segment that holds it, then optionally rebased
 * from imagebase_, which the parser fills through lowest_load_address(). Lookups scan linearly and
 * the first match wins. The pointers they return refer to elements of the Binary's own tables, so
 * they must not outlive it.
 */
#include "QUOR/ELF/Binary.hpp"

#include <algorithm>

namespace QUOR::ELF {

ARCHITECTURES Binary::architecture() const {
  switch (header_.machine_type()) {
    case ARCH::NONE: return ARCHITECTURES::UNKNOWN;
    case ARCH::I386: return ARCHITECTURES::X86;
    case ARCH::X86_64: return ARCHITECTURES::X86_64;
    case ARCH::ARM: return ARCHITECTURES::ARM;
    case ARCH::AARCH64: return ARCHITECTURES::ARM64;
    case ARCH::MIPS:
    case ARCH::MIPS_RS3_LE: return ARCHITECTURES::MIPS;
    case ARCH::PPC: return ARCHITECTURES::PPC;
    case ARCH::PPC64: return ARCHITECTURES::PPC64;
    case ARCH::RISCV: return ARCHITECTURES::RISCV;
    default: return ARCHITECTURES::OTHER;
  }
}

ENDIANNESS Binary::endianness() const {
  return header_.data_encoding() == ELF_DATA::MSB ? ENDIANNESS::BIG : ENDIANNESS::LITTLE;
}

uint64_t Binary::lowest_load_address(const segments_t& segments) {
  bool found = false;
  uint64_t lowest = 0;
  for (const auto& s : segments) {
    if (s.type() != SEGMENT_TYPES::LOAD) continue;
    // The flag marks the first LOAD segment because 0 is itself a possible address; without any
    // LOAD segment the result is 0.
    lowest = found ? std::min(lowest, s.virtual_address()) : s.virtual_address();
    found = true;
  }
  return lowest;
}

const Segment* Binary::segment_from_offset(uint64_t offset) const {
  for (const auto& s : segments_) {
    if (s.type() == SEGMENT_TYPES::LOAD && s.file_range_holds(offset)) return &s;
  }
  return nullptr;
}

const Section* Binary::get_section(const std::string& name) const {
  for (const auto& s : sections_) {
    if (s.name() == name) return &s;
  }
  return nullptr;
}

result<uint64_t> Binary::offset_to_virtual_address(uint64_t offset, uint64_t slide) const {
  const Segment* segment = segment_from_offset(offset);
  if (segment == nullptr) return make_error<uint64_t>(error_code::not_found);
  // Unsigned arithmetic: a hostile p_vaddr wraps around instead of overflowing.
  const uint64_t address = segment->virtual_address() + (offset - segment->file_offset());
  // A nonzero slide is the new base, not a delta: 0x401234 with imagebase_ 0x400000 and slide
  // 0x7f0000 gives 0x7f1234.
  if (slide == 0) return address;
  return address - imagebase_ + slide;
}

}  // namespace QUOR::ELF
