#include "MachO/BinaryParser.hpp"

#include "MachO/layout.hpp"
#include "common/log.hpp"

namespace QUOR::MachO {
namespace {

// A fixed 16-byte name field, which needs no terminating NUL.
std::string read_name(const detail::Reader& reader, uint64_t offset) {
  char raw[layout::NAME_SIZE] = {};
  if (!reader.read_bytes(offset, raw, sizeof raw)) return {};
  size_t length = 0;
  while (length < sizeof raw && raw[length] != '\0') ++length;
  return std::string(raw, length);
}

}  // namespace

std::unique_ptr<Binary> BinaryParser::parse(const detail::Reader& slice, uint64_t fat_offset,
                                            const ParserConfig& config) {
  BinaryParser parser(slice, fat_offset, config);
  parser.binary_->fat_offset_ = fat_offset;
  parser.binary_->slice_size_ = slice.size();
  if (!parser.parse_header() || !parser.parse_commands()) return nullptr;
  return std::move(parser.binary_);
}

bool BinaryParser::fail(uint64_t slice_offset, const std::string& why) const {
  detail::log_error("Mach-O: {} (file offset {:#x})", why, fat_offset_ + slice_offset);
  return false;
}

bool BinaryParser::parse_header() {
  detail::Reader little(slice_.data(), slice_.size(), detail::Endian::little);
  auto magic = little.read<uint32_t>(0);
  if (!magic) return fail(0, "no Mach-O magic: slice too short");
  Header& header = binary_->header_;
  header.magic_ = static_cast<Header::MAGIC>(*magic);
  switch (header.magic_) {
    case Header::MAGIC::MAGIC:
    case Header::MAGIC::MAGIC_64: slice_.set_endian(detail::Endian::little); break;
    case Header::MAGIC::CIGAM:
    case Header::MAGIC::CIGAM_64: slice_.set_endian(detail::Endian::big); break;
    default: return fail(0, fmt::format("bad Mach-O magic {:#010x}", *magic));
  }
  if (!slice_.contains(0, header.size())) return fail(0, "truncated Mach-O header");
  header.cpu_type_ = u32(4);
  header.cpu_subtype_ = u32(8);
  header.file_type_ = u32(12);
  header.nb_cmds_ = u32(16);
  header.sizeof_cmds_ = u32(20);
  header.flags_ = u32(24);
  if (header.is_64bit()) header.reserved_ = u32(28);
  if (!slice_.contains(header.size(), header.sizeof_cmds_)) {
    return fail(header.size(), fmt::format("load commands ({} bytes) extend past the slice end",
                                           header.sizeof_cmds_));
  }
  return true;
}

bool BinaryParser::parse_commands() {
  const Header& header = binary_->header_;
  const uint64_t first = header.size();
  const uint64_t end = first + header.sizeof_cmds_;
  // Every command takes at least 8 bytes, so the table bounds the loop.
  binary_->commands_.reserve(
      detail::cap_count(header.nb_cmds_, header.sizeof_cmds_, layout::LOAD_COMMAND_SIZE));
  uint64_t offset = first;
  for (uint32_t index = 0; index < header.nb_cmds_; ++index) {
    if (end - offset < layout::LOAD_COMMAND_SIZE) {
      return fail(offset, fmt::format("load command {} extends past the load commands", index));
    }
    uint32_t command = u32(offset);
    uint32_t size = u32(offset + 4);
    if (size < layout::LOAD_COMMAND_SIZE || size % 4 != 0) {
      return fail(offset, fmt::format("load command {} has a bad cmdsize {}", index, size));
    }
    if (end - offset < size) {
      return fail(offset, fmt::format("load command {} (cmdsize {}) extends past the load commands",
                                      index, size));
    }
    auto parsed = parse_command(command, size, offset);
    if (!parsed) return false;
    binary_->commands_.push_back(std::move(parsed));
    offset += size;
  }
  return true;
}

std::unique_ptr<LoadCommand> BinaryParser::parse_command(uint32_t command, uint32_t size,
                                                         uint64_t offset) {
  if (command == LoadCommand::LC_SEGMENT || command == LoadCommand::LC_SEGMENT_64) {
    auto segment = parse_segment(command, size, offset);
    if (segment) binary_->segments_.push_back(segment.get());
    return segment;
  }
  return std::make_unique<LoadCommand>(command, size, offset);
}

std::unique_ptr<SegmentCommand> BinaryParser::parse_segment(uint32_t command, uint32_t size,
                                                            uint64_t offset) {
  const bool wide = command == LoadCommand::LC_SEGMENT_64;
  const uint32_t fixed = wide ? layout::SEGMENT_COMMAND_64_SIZE : layout::SEGMENT_COMMAND_SIZE;
  if (size < fixed) {
    fail(offset, fmt::format("segment command with cmdsize {} below {}", size, fixed));
    return nullptr;
  }
  // cmdsize was checked against the load-command table, itself inside the slice.
  auto segment = std::make_unique<SegmentCommand>(command, size, offset);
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

  if (!slice_.contains(segment->file_offset_, segment->file_size_)) {
    fail(offset, fmt::format("segment '{}' (fileoff {:#x}, filesize {:#x}) extends past the slice",
                             segment->name_, segment->file_offset_, segment->file_size_));
    return nullptr;
  }
  const uint32_t section_size = wide ? layout::SECTION_64_SIZE : layout::SECTION_SIZE;
  if (segment->numberof_sections_ > (size - fixed) / section_size) {
    fail(offset, fmt::format("segment '{}' has {} sections, more than its cmdsize {} holds",
                             segment->name_, segment->numberof_sections_, size));
    return nullptr;
  }
  if (config_.parse_sections) parse_sections(*segment, offset + fixed);
  return segment;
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
