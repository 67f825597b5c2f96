#pragma once
#include <cstdint>
#include <string>

namespace QUOR::MachO {

/// A section header of a segment command (section or section_64).
struct Section {
  std::string name;
  std::string segment_name;
  uint64_t address = 0;
  uint64_t size = 0;
  /// Offset of the contents in the slice; 0 for zero-fill sections.
  uint32_t offset = 0;
  /// Alignment as a power of two.
  uint32_t alignment = 0;
  uint32_t relocation_offset = 0;
  uint32_t numberof_relocations = 0;
  /// Type (low byte) and attributes.
  uint32_t flags = 0;
};

}  // namespace QUOR::MachO
