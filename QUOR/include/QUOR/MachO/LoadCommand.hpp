#pragma once
#include <cstdint>

namespace QUOR::MachO {

/// One entry of the load-command table, as the slice stores it. A plain record: the
/// binary keeps its commands by value, segment commands (command() LC_SEGMENT or
/// LC_SEGMENT_64) as SegmentCommand objects.
class LoadCommand {
 public:
  /// The commands this library reads further; every other one keeps its raw number.
  enum TYPE : uint32_t {
    LC_SEGMENT = 0x1,
    LC_SEGMENT_64 = 0x19,
  };

  LoadCommand(uint32_t command, uint32_t size, uint64_t command_offset)
      : command_(command), size_(size), command_offset_(command_offset) {}
  LoadCommand(const LoadCommand&) = delete;
  LoadCommand& operator=(const LoadCommand&) = delete;
  // Moved only while the binary fills its blocks.
  LoadCommand(LoadCommand&&) = default;
  ~LoadCommand() = default;

  /// The `cmd` field (LC_SEGMENT_64, LC_SYMTAB, ...).
  uint32_t command() const { return command_; }
  /// The `cmdsize` field: bytes the command takes, itself included.
  uint32_t size() const { return size_; }
  /// Where the command starts, relative to the slice.
  uint64_t command_offset() const { return command_offset_; }

 private:
  uint32_t command_;
  uint32_t size_;
  uint64_t command_offset_;
};

}  // namespace QUOR::MachO
