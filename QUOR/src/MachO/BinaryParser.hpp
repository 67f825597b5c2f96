#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "QUOR/MachO/Binary.hpp"
#include "QUOR/MachO/Parser.hpp"
#include "common/reader.hpp"

namespace QUOR::MachO {

/// Reads one thin image (a whole thin file or one fat slice) into a Binary.
class BinaryParser {
 public:
  /// The image in `slice`, or null when it is malformed (the reason is logged with
  /// its file offset). `fat_offset` is where the slice starts in the file.
  static std::unique_ptr<Binary> parse(const detail::Reader& slice, uint64_t fat_offset,
                                       const ParserConfig& config);

 private:
  BinaryParser(const detail::Reader& slice, uint64_t fat_offset, const ParserConfig& config)
      : slice_(slice), fat_offset_(fat_offset), config_(config) {}

  bool parse_header();
  bool parse_commands();
  std::unique_ptr<LoadCommand> parse_command(uint32_t command, uint32_t size, uint64_t offset);
  std::unique_ptr<SegmentCommand> parse_segment(uint32_t command, uint32_t size, uint64_t offset);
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

  detail::Reader slice_;
  uint64_t fat_offset_;
  const ParserConfig& config_;
  std::unique_ptr<Binary> binary_ = std::make_unique<Binary>();
};

}  // namespace QUOR::MachO
