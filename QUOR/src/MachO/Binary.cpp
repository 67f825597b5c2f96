/*
 * Answers queries on a parsed image: its architecture, a segment by name, its base address and the
 * address of a file offset. The lookups walk segments_ in stored order and the first match wins.
 * imagebase_ must be set before an address is asked for with a nonzero slide.
 */
#include "QUOR/MachO/Binary.hpp"

#include <algorithm>

#include "QUOR/MachO/FatBinary.hpp"

namespace QUOR::MachO {

// Out of line so that the vtables live in libQUOR.
Binary::~Binary() = default;
FatBinary::~FatBinary() = default;

ARCHITECTURES Binary::architecture() const {
  using CPU = Header::CPU_TYPE;
  switch (header_.cpu_type()) {
    case CPU::X86: return ARCHITECTURES::X86;
    case CPU::X86_64: return ARCHITECTURES::X86_64;
    case CPU::ARM: return ARCHITECTURES::ARM;
    case CPU::ARM64:
    case CPU::ARM64_32: return ARCHITECTURES::ARM64;  // ARM64_32 runs the A64 instruction set
    case CPU::POWERPC: return ARCHITECTURES::PPC;
    case CPU::POWERPC64: return ARCHITECTURES::PPC64;
    case CPU::VAX:
    case CPU::MC680X0:
    case CPU::MC98000:
    case CPU::HPPA:
    case CPU::MC88000:
    case CPU::SPARC:
    case CPU::I860: return ARCHITECTURES::OTHER;
    case CPU::ANY: break;
  }
  // Reached by ANY and by values outside the enumeration, which a file can hold; known but
  // unsupported processors give OTHER instead.
  return ARCHITECTURES::UNKNOWN;
}

const SegmentCommand* Binary::get_segment(const std::string& name) const {
  auto it = std::find_if(segments_.begin(), segments_.end(),
                         [&](const SegmentCommand* s) { return s->name() == name; });
  return it == segments_.end() ? nullptr : *it;
}

// Without a __TEXT segment the lowest address wins. __PAGEZERO is passed over, since it usually
// sits at address 0 and would win every time. No usable segment gives 0.
uint64_t Binary::find_imagebase() const {
  if (const SegmentCommand* text = get_segment("__TEXT")) return text->virtual_address();
  const SegmentCommand* lowest = nullptr;
  for (const SegmentCommand* segment : segments_) {
    if (segment->name() == "__PAGEZERO") continue;
    if (!lowest || segment->virtual_address() < lowest->virtual_address()) lowest = segment;
  }
  return lowest ? lowest->virtual_address() : 0;
}

result<uint64_t> Binary::offset_to_virtual_address(uint64_t offset, uint64_t slide) const {
  for (const SegmentCommand* segment : segments_) {
    if (!segment->contains_offset(offset)) continue;
    // Unsigned arithmetic: a hostile vmaddr wraps instead of overflowing.
    uint64_t address = segment->virtual_address() + (offset - segment->file_offset());
    // A nonzero slide replaces the image base. With a base of 0x100000000, address 0x100008010 and
    // slide 0x5000 give 0xd010.
    if (slide != 0) address = address - imagebase_ + slide;
    return address;
  }
  return make_error<uint64_t>(error_code::not_found);
}

// Hands ownership to the caller. The later binaries move down one place, so indices above this one
// change; an index out of range gives null.
std::unique_ptr<Binary> FatBinary::take(size_t index) {
  if (index >= binaries_.size()) return nullptr;
  std::unique_ptr<Binary> taken = std::move(binaries_[index]);
  binaries_.erase(binaries_.begin() + static_cast<std::ptrdiff_t>(index));
  return taken;
}

}  // namespace QUOR::MachO
