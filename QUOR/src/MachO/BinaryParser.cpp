/*
 * Turns one Mach-O image into a Binary, or null at the first malformed structure. parse_header()
 * settles the byte order and loads the header and load commands into bytes_, which slice_ then
 * reads by offsets from the slice start. parse_commands() walks that table twice, first to
 * validate and count, then to build the commands. Bounds are checked before the fields are read,
 * because u32() and word_at() turn a failed read into 0 without reporting it.
 */
#include "MachO/BinaryParser.hpp"

#include <cassert>
#include <utility>
#include <vector>

#include "MachO/layout.hpp"
#include "common/log.hpp"

namespace QUOR::MachO {
namespace {

// A fixed 16-byte name field, which needs no terminating NUL.
std::string read_name(const detail::Reader& reader, uint64_t offset) {
  char raw[layout::NAME_SIZE] = {};
  if (!reader.read_bytes(offset, raw, sizeof raw)) return {};
  // "__TEXT" padded with NULs gives 6 characters; a name that fills the field keeps all 16.
  size_t length = 0;
  while (length < sizeof raw && raw[length] != '\0') ++length;
  return std::string(raw, length);
}

}  // namespace

std::unique_ptr<Binary> BinaryParser::parse(const detail::Source& input, uint64_t fat_offset,
                                            uint64_t slice_size, const ParserConfig& config) {
  BinaryParser parser(fat_offset, slice_size, config);
  parser.binary_->fat_offset_ = fat_offset;
  parser.binary_->slice_size_ = slice_size;
  if (!parser.parse_header(input) || !parser.parse_commands()) return nullptr;
  // Has to follow parse_commands(), which fills the segments that find_imagebase() searches.
  parser.binary_->imagebase_ = parser.binary_->find_imagebase();
  return std::move(parser.binary_);
}

// Adds the slice's own position, so offset 0x20 in a slice at 0x4000 is logged as 0x4020. The
// constant false lets callers return the call directly.
bool BinaryParser::fail(uint64_t slice_offset, const std::string& why) const {
  detail::log_error("Mach-O: {} (file offset {:#x})", why, fat_offset_ + slice_offset);
  return false;
}

bool BinaryParser::parse_header(const detail::Source& input) {
  uint8_t magic_bytes[4];
  // The slice size is tested as well as the read, since in a fat file the bytes past a short slice
  // can belong to another one.
  if (slice_size_ < sizeof magic_bytes || !input.read_exact(fat_offset_, magic_bytes, 4)) {
    return fail(0, "no Mach-O magic: slice too short");
  }
  // Read as little-endian whatever the file's order, so the value itself tells the order: bytes cf
  // fa ed fe give MAGIC_64, while fe ed fa cf give CIGAM_64 and select big-endian for all later
  // reads.
  const auto magic = detail::Reader(magic_bytes, 4, detail::Endian::little).read<uint32_t>(0);
  Header& header = binary_->header_;
  header.magic_ = static_cast<Header::MAGIC>(*magic);
  detail::Endian endian = detail::Endian::little;
  switch (header.magic_) {
    case Header::MAGIC::MAGIC:
    case Header::MAGIC::MAGIC_64: break;
    case Header::MAGIC::CIGAM:
    case Header::MAGIC::CIGAM_64: endian = detail::Endian::big; break;
    default: return fail(0, fmt::format("bad Mach-O magic {:#010x}", *magic));
  }
  // The header, then the load commands: what the parse reads of the slice.
  auto head =
      header.size() <= slice_size_ ? input.read(fat_offset_, header.size(), endian) : std::nullopt;
  if (!head || head->size() < header.size()) return fail(0, "truncated Mach-O header");
  // Temporary view over head, enough to read the fixed header fields below.
  slice_ = head->bytes().rebased(0);
  header.cpu_type_ = u32(4);
  header.cpu_subtype_ = u32(8);
  header.file_type_ = u32(12);
  header.nb_cmds_ = u32(16);
  header.sizeof_cmds_ = u32(20);
  header.flags_ = u32(24);
  if (header.is_64bit()) header.reserved_ = u32(28);
  // Summed in 64 bits: in 32 bits, a header of 32 bytes plus 0xfffffff0 would wrap to 0x10 and
  // pass the check.
  const uint64_t table_end = uint64_t{header.size()} + header.sizeof_cmds_;
  if (table_end > slice_size_) {
    return fail(header.size(), fmt::format("load commands ({} bytes) extend past the slice end",
                                           header.sizeof_cmds_));
  }
  // Reads the header again along with the commands, so that offset 0 of the window is still the
  // slice start.
  bytes_ = input.read(fat_offset_, table_end, endian);
  if (!bytes_ || bytes_->size() < table_end) {
    return fail(header.size(), "the file ends inside the load commands");
  }
  // slice_ has to leave head, which ends with this function, for bytes_, which lives as long as
  // the parser.
  slice_ = bytes_->bytes().rebased(0);
  return true;
}

template <class Visit>
bool BinaryParser::for_each_command(Visit&& visit) {
  const Header& header = binary_->header_;
  const uint64_t end = uint64_t{header.size()} + header.sizeof_cmds_;
  uint64_t offset = header.size();
  for (uint32_t index = 0; index < header.nb_cmds_; ++index) {
    // offset never passes end, because a command is stepped over only once its size is known to
    // fit; the subtraction therefore cannot wrap.
    if (end - offset < layout::LOAD_COMMAND_SIZE) {
      return fail(offset, fmt::format("load command {} extends past the load commands", index));
    }
    const uint32_t command = u32(offset);
    const uint32_t size = u32(offset + 4);
    // The minimum keeps cmd and cmdsize within the command and makes each step move forward.
    if (size < layout::LOAD_COMMAND_SIZE || size % 4 != 0) {
      return fail(offset, fmt::format("load command {} has a bad cmdsize {}", index, size));
    }
    if (end - offset < size) {
      return fail(offset, fmt::format("load command {} (cmdsize {}) extends past the load commands",
                                      index, size));
    }
    // Nothing is logged here when the visitor refuses, so a visitor that returns false reports the
    // reason itself.
    if (!visit(command, size, offset)) return false;
    offset += size;
  }
  return true;
}

namespace {
// Both passes of parse_commands() sort commands with this test, which keeps the reserved counts
// equal to what is added.
bool is_segment(uint32_t command) {
  return command == LoadCommand::LC_SEGMENT || command == LoadCommand::LC_SEGMENT_64;
}

/// A new element of a block that others keep pointers into: the counting pass reserved
/// room for every element, so the block never grows (growing would move the elements
/// those pointers name).
template <class T, class... Args>
T& emplace_reserved(std::vector<T>& block, Args&&... args) {
  assert(block.size() < block.capacity() && "the counting pass reserved every element");
  return block.emplace_back(std::forward<Args>(args)...);
}
}  // namespace

bool BinaryParser::parse_commands() {
  // Counted first, so that each block is sized once and its commands never move.
  uint64_t segments = 0;
  uint64_t others = 0;
  if (!for_each_command([&](uint32_t command, uint32_t, uint64_t) {
        ++(is_segment(command) ? segments : others);
        return true;
      })) {
    return false;
  }
  // The counting pass bounds these sizes whatever nb_cmds_ claims: each command takes at least 8
  // bytes, so an 80-byte table yields at most 10.
  binary_->segment_commands_.reserve(segments);
  binary_->other_commands_.reserve(others);
  binary_->segments_.reserve(segments);
  binary_->commands_.reserve(segments + others);
  // commands_ receives both kinds in file order, as pointers into the two blocks; parse_segment()
  // adds its own.
  return for_each_command([&](uint32_t command, uint32_t size, uint64_t offset) {
    if (is_segment(command)) return parse_segment(command, size, offset);
    binary_->commands_.push_back(
        &emplace_reserved(binary_->other_commands_, command, size, offset));
    return true;
  });
}

bool BinaryParser::parse_segment(uint32_t command, uint32_t size, uint64_t offset) {
  const bool wide = command == LoadCommand::LC_SEGMENT_64;
  const uint32_t fixed = wide ? layout::SEGMENT_COMMAND_64_SIZE : layout::SEGMENT_COMMAND_SIZE;
  if (size < fixed) {
    return fail(offset, fmt::format("segment command with cmdsize {} below {}", size, fixed));
  }
  // cmdsize was checked against the load-command table, itself inside the slice.
  SegmentCommand* segment = &emplace_reserved(binary_->segment_commands_, command, size, offset);
  // Address, size, file offset and file size are as wide as the command's class. For a 64-bit
  // command at offset 32, the name is at 40, the address at 56 and the protections start at 88.
  const unsigned word = wide ? 8 : 4;
  uint64_t at = offset + layout::LOAD_COMMAND_SIZE;
  segment->name_ = read_name(slice_, at);
  at += layout::NAME_SIZE;
  segment->virtual_address_ = word_at(at, word);
  segment->virtual_size_ = word_at(at + word, word);
  segment->file_offset_ = word_at(at + 2 * word, word);
  segment->file_size_ = word_at(at + 3 * word, word);
  at += 4 * word;
  segment->max_protection_ = u32(at);
  segment->init_protection_ = u32(at + 4);
  segment->numberof_sections_ = u32(at + 8);
  segment->flags_ = u32(at + 12);

  // Written as a subtraction because the sum of two 64-bit values from the file could wrap and
  // look small.
  if (segment->file_offset_ > slice_size_ ||
      segment->file_size_ > slice_size_ - segment->file_offset_) {
    return fail(offset,
                fmt::format("segment '{}' (fileoff {:#x}, filesize {:#x}) extends past the slice",
                            segment->name_, segment->file_offset_, segment->file_size_));
  }
  const uint32_t section_size = wide ? layout::SECTION_64_SIZE : layout::SECTION_SIZE;
  // Checked even when sections are not parsed. A 64-bit command of 232 bytes has room for (232 -
  // 72) / 80 = 2 sections, so a count of 3 is refused.
  if (segment->numberof_sections_ > (size - fixed) / section_size) {
    return fail(offset, fmt::format("segment '{}' has {} sections, more than its cmdsize {} holds",
                                    segment->name_, segment->numberof_sections_, size));
  }
  // With parse_sections off, numberof_sections_ still holds the file's count while the section
  // list stays empty.
  if (config_.parse_sections) parse_sections(*segment, offset + fixed);
  binary_->segments_.push_back(segment);
  binary_->commands_.push_back(segment);
  return true;
}

void BinaryParser::parse_sections(SegmentCommand& segment, uint64_t first) {
  const bool wide = segment.command() == LoadCommand::LC_SEGMENT_64;
  const unsigned word = wide ? 8 : 4;
  const uint32_t section_size = wide ? layout::SECTION_64_SIZE : layout::SECTION_SIZE;
  segment.sections_.reserve(segment.numberof_sections_);
  uint64_t at = first;
  for (uint32_t i = 0; i < segment.numberof_sections_; ++i, at += section_size) {
    Section s;
    s.name = read_name(slice_, at);
    s.segment_name = read_name(slice_, at + layout::NAME_SIZE);
    // The two names take 32 bytes. In a 64-bit section the address is then at 32, the size at 40
    // and the 32-bit fields start at 48; the reserved fields after flags are skipped by the
    // section_size step.
    uint64_t field = at + 2 * layout::NAME_SIZE;
    s.address = word_at(field, word);
    s.size = word_at(field + word, word);
    field += 2 * word;
    s.offset = u32(field);
    s.alignment = u32(field + 4);
    s.relocation_offset = u32(field + 8);
    s.numberof_relocations = u32(field + 12);
    s.flags = u32(field + 16);
    segment.sections_.push_back(std::move(s));
  }
}

}  // namespace QUOR::MachO
