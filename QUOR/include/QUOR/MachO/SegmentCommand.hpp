#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "QUOR/MachO/LoadCommand.hpp"
#include "QUOR/MachO/Section.hpp"

namespace QUOR::MachO {

/// LC_SEGMENT or LC_SEGMENT_64: a range of the slice mapped at a virtual address.
class SegmentCommand : public LoadCommand {
 public:
  using LoadCommand::LoadCommand;

  /// The segment name (__TEXT, __DATA, ...); at most 16 characters, empty in objects.
  const std::string& name() const { return name_; }
  uint64_t virtual_address() const { return virtual_address_; }
  uint64_t virtual_size() const { return virtual_size_; }
  /// Start of the mapped bytes, relative to the slice.
  uint64_t file_offset() const { return file_offset_; }
  uint64_t file_size() const { return file_size_; }
  uint32_t max_protection() const { return max_protection_; }
  uint32_t init_protection() const { return init_protection_; }
  /// The `nsects` field; sections() holds them when the parser read them.
  uint32_t numberof_sections() const { return numberof_sections_; }
  uint32_t flags() const { return flags_; }
  const std::vector<Section>& sections() const { return sections_; }

  /// Whether the file range of the segment holds `offset`.
  bool contains_offset(uint64_t offset) const {
    return offset >= file_offset_ && offset - file_offset_ < file_size_;
  }

 private:
  friend class BinaryParser;

  std::string name_;
  uint64_t virtual_address_ = 0;
  uint64_t virtual_size_ = 0;
  uint64_t file_offset_ = 0;
  uint64_t file_size_ = 0;
  uint32_t max_protection_ = 0;
  uint32_t init_protection_ = 0;
  uint32_t numberof_sections_ = 0;
  uint32_t flags_ = 0;
  std::vector<Section> sections_;
};

}  // namespace QUOR::MachO
