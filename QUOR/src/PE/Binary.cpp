#include "QUOR/PE/Binary.hpp"

#include <algorithm>

namespace QUOR::PE {

// Out of line so that the vtables live in libQUOR.
Binary::~Binary() = default;
DataDirectory::~DataDirectory() = default;

ARCHITECTURES Binary::architecture() const {
  if (is_arm64_family(machine_)) return ARCHITECTURES::ARM64;
  switch (static_cast<MACHINE_TYPES>(machine_)) {
    case MACHINE_TYPES::UNKNOWN: return ARCHITECTURES::UNKNOWN;
    case MACHINE_TYPES::I386: return ARCHITECTURES::X86;
    case MACHINE_TYPES::AMD64: return ARCHITECTURES::X86_64;
    case MACHINE_TYPES::ARM:
    case MACHINE_TYPES::THUMB:
    case MACHINE_TYPES::ARMNT: return ARCHITECTURES::ARM;
    default: return ARCHITECTURES::OTHER;
  }
}

const DataDirectory* Binary::data_directory(DataDirectory::TYPES type) const {
  const auto index = static_cast<uint32_t>(type);
  return index < data_directories_.size() ? &data_directories_[index] : nullptr;
}

DataDirectory* Binary::data_directory(DataDirectory::TYPES type) {
  const auto index = static_cast<uint32_t>(type);
  return index < data_directories_.size() ? &data_directories_[index] : nullptr;
}

namespace {
/// The part of a section that the file holds and the image maps: its raw data, cut
/// to the virtual size when that is given and smaller.
uint64_t mapped_extent(const Section& s) {
  if (s.virtual_size() != 0) return std::min(s.virtual_size(), s.sizeof_raw_data());
  return s.sizeof_raw_data();
}
}  // namespace

void Binary::index_sections() {
  by_address_.clear();
  for (const auto& s : sections_) by_address_.push_back(&s);
  std::stable_sort(by_address_.begin(), by_address_.end(), [](const Section* a, const Section* b) {
    return a->virtual_address() < b->virtual_address();
  });
}

std::optional<uint64_t> Binary::rva_to_offset(uint64_t rva) const {
  const rva_run_t run = rva_run(rva);
  if (rva < run.begin || rva >= run.end) return std::nullopt;
  return run.offset + (rva - run.begin);
}

Binary::rva_run_t Binary::rva_run(uint64_t rva) const {
  if (rva < sizeof_headers_) return {0, sizeof_headers_, 0};
  // The section with the highest address at or below `rva` (the last of equals): a
  // binary search, since an exception table asks once per entry and the section count
  // comes from the file. It maps every RVA from its start (past the headers) to the end
  // of its mapped extent or the next section's start, whichever comes first.
  auto it = std::upper_bound(
      by_address_.begin(), by_address_.end(), rva,
      [](uint64_t value, const Section* s) { return value < s->virtual_address(); });
  if (it == by_address_.begin()) return {};
  const Section& s = **std::prev(it);
  const uint64_t start = s.virtual_address();
  uint64_t end = start + mapped_extent(s);
  if (it != by_address_.end()) end = std::min<uint64_t>(end, (*it)->virtual_address());
  if (rva >= end) return {};
  const uint64_t begin = std::max<uint64_t>(start, sizeof_headers_);
  return {begin, end, uint64_t{s.pointerto_raw_data()} + (begin - start)};
}

result<uint64_t> Binary::offset_to_virtual_address(uint64_t offset, uint64_t slide) const {
  const uint64_t base = slide != 0 ? slide : imagebase_;
  if (offset < sizeof_headers_) return base + offset;
  for (const auto& s : sections_) {
    const uint64_t start = s.pointerto_raw_data();
    if (offset >= start && offset - start < s.sizeof_raw_data()) {
      return base + s.virtual_address() + (offset - start);
    }
  }
  return make_error<uint64_t>(error_code::not_found);
}

}  // namespace QUOR::PE
