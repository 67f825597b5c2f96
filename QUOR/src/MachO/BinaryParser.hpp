#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QUOR/MachO/Binary.hpp"
#include "QUOR/MachO/Parser.hpp"
#include "common/reader.hpp"
#include "common/source.hpp"

namespace QUOR::MachO {

/// Reads one thin image (a whole thin file or one fat slice) into a Binary.
class BinaryParser {
 public:
  /// The image of `slice_size` bytes at `fat_offset` of `input` (0 for a thin file),
  /// or null when it is malformed (the reason is logged with its file offset). Only
  /// its header and load commands are read.
  static std::unique_ptr<Binary> parse(const detail::Source& input, uint64_t fat_offset,
                                       uint64_t slice_size, const ParserConfig& config);

 private:
  BinaryParser(uint64_t fat_offset, uint64_t slice_size, const ParserConfig& config)
      : fat_offset_(fat_offset), slice_size_(slice_size), config_(config) {}

  bool parse_header(const detail::Source& input);
  bool parse_commands();
  /// Walks the command table, calling visit(command, size, offset) for each entry
  /// whose cmdsize is sound; false (logged) at the first one that is not or when the
  /// visitor returns false.
  template <class Visit>
  bool for_each_command(Visit&& visit);
  bool parse_segment(uint32_t command, uint32_t size, uint64_t offset);
  // The sections follow the fixed part of a segment command whose cmdsize was
  // checked to hold them all.
  void parse_sections(SegmentCommand& segment, uint64_t first);

  // Reads of fields whose bounds the caller has already checked; 0 if not.
  uint32_t u32(uint64_t offset) const { return slice_.read<uint32_t>(offset).value_or(0); }
  uint64_t word_at(uint64_t offset, unsigned width) const {
    return slice_.read_word(offset, width).value_or(0);
  }

  /// Logs why the slice is refused, with the file offset of the fault; returns false.
  bool fail(uint64_t slice_offset, const std::string& why) const;

  uint64_t fat_offset_;
  uint64_t slice_size_;
  const ParserConfig& config_;
  std::optional<detail::Window> bytes_;  // the header and the load commands
  detail::Reader slice_;                 // over bytes_, in slice offsets
  std::unique_ptr<Binary> binary_ = std::make_unique<Binary>();
};

}  // namespace QUOR::MachO
