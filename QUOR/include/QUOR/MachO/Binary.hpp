#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QUOR/Binary.hpp"
#include "QUOR/MachO/Header.hpp"
#include "QUOR/MachO/LoadCommand.hpp"
#include "QUOR/MachO/SegmentCommand.hpp"
#include "QUOR/iterators.hpp"

namespace QUOR::MachO {

/// One Mach-O image: a thin file, or one slice of a fat file. Offsets are relative
/// to the slice. Its commands are kept by value, in two blocks sized once; what it
/// hands out stays where it is for the life of the binary.
class Binary : public QUOR::Binary {
 public:
  /// The commands in file order; they live in the binary's blocks.
  using commands_t = std::vector<LoadCommand*>;
  using it_commands = ref_iterator<commands_t&>;

  Binary() = default;
  ~Binary() override;

  FORMATS format() const override { return FORMATS::MACHO; }
  ARCHITECTURES architecture() const override;
  bool is_64bit() const override { return header_.is_64bit(); }
  ENDIANNESS endianness() const override { return header_.endianness(); }

  // imagebase(): the `vmaddr` of __TEXT; without __TEXT, the lowest `vmaddr` of the
  // other segments but __PAGEZERO; 0 without segments.

  /// The segment whose file range holds the slice-relative `offset` maps it; with a
  /// non-zero `slide` the address is rebased from the image base onto `slide`.
  result<uint64_t> offset_to_virtual_address(uint64_t offset, uint64_t slide = 0) const override;

  Header& header() { return header_; }
  const Header& header() const { return header_; }

  /// Every load command, in file order; segment commands are SegmentCommand objects.
  it_commands commands() { return it_commands(commands_); }
  /// The segment commands, in file order; they belong to the binary.
  const std::vector<SegmentCommand*>& segments() const { return segments_; }
  /// The first segment named `name`, or null.
  const SegmentCommand* get_segment(const std::string& name) const;

  /// Where the slice starts in the file (0 for a thin file) and how long it is.
  uint64_t fat_offset() const { return fat_offset_; }
  uint64_t slice_size() const { return slice_size_; }

 private:
  friend class BinaryParser;
  /// What imagebase() answers, from the segments.
  uint64_t find_imagebase() const;

  Header header_;
  std::vector<LoadCommand> other_commands_;
  std::vector<SegmentCommand> segment_commands_;
  commands_t commands_;
  std::vector<SegmentCommand*> segments_;
  uint64_t fat_offset_ = 0;
  uint64_t slice_size_ = 0;
};

}  // namespace QUOR::MachO
