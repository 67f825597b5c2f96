#include "MachO/crafted.hpp"

#include <algorithm>
#include <cstring>

namespace quor_test {
namespace {

// Grows the buffer with zeros when the field ends past it, so gaps between fields read as zero.
// Big-endian puts the top byte first: for width 4 the shifts run 24, 16, 8, 0; little-endian runs
// them the other way.
void put(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width, bool big) {
  if (bytes.size() < offset + width) bytes.resize(offset + width);
  for (size_t i = 0; i < width; ++i) {
    size_t shift = 8 * (big ? width - 1 - i : i);
    bytes[offset + i] = static_cast<uint8_t>(value >> shift);
  }
}

// The field is 16 bytes wide: a longer name is cut, and one of exactly 16 bytes has no terminator.
void put_name(std::vector<uint8_t>& bytes, size_t offset, const std::string& name) {
  if (bytes.size() < offset + 16) bytes.resize(offset + 16);
  std::memcpy(bytes.data() + offset, name.data(), std::min<size_t>(name.size(), 16));
}

}  // namespace

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, bool big_endian) {
  put(bytes, offset, value, 4, big_endian);
}
void put64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, bool big_endian) {
  put(bytes, offset, value, 8, big_endian);
}

ThinImage& ThinImage::segment(const SegmentLayout& layout) {
  const size_t word = is64_ ? 8 : 4;
  const size_t fixed = is64_ ? 72 : 56;
  const size_t section = is64_ ? 80 : 68;
  std::vector<uint8_t> c(fixed + layout.nsects * section);
  put32(c, 0, is64_ ? 0x19 : 0x1, big_);
  put32(c, 4, static_cast<uint32_t>(c.size()), big_);
  put_name(c, 8, layout.name);
  const uint64_t fields[] = {layout.vmaddr, layout.vmsize, layout.fileoff, layout.filesize};
  for (size_t i = 0; i < 4; ++i) put(c, 24 + i * word, fields[i], word, big_);
  put32(c, 24 + 4 * word + 8, layout.nsects, big_);
  for (uint32_t i = 0; i < layout.nsects; ++i) {
    size_t at = fixed + i * section;
    put_name(c, at, "__s" + std::to_string(i));
    put_name(c, at + 16, layout.name);
    put(c, at + 32, layout.vmaddr + i * 0x10, word, big_);  // addr
    put(c, at + 32 + word, 0x10, word, big_);               // size
  }
  commands_.push_back(std::move(c));
  file_end_ = std::max(file_end_, layout.fileoff + layout.filesize);
  return *this;
}

ThinImage& ThinImage::command(uint32_t cmd, uint32_t cmdsize) {
  // At least 8 bytes are stored, room for both fields, even when the cmdsize written is smaller.
  std::vector<uint8_t> c(std::max<uint32_t>(cmdsize, 8));
  put32(c, 0, cmd, big_);
  put32(c, 4, cmdsize, big_);
  commands_.push_back(std::move(c));
  return *this;
}

size_t ThinImage::command_offset(size_t index) const {
  size_t offset = is64_ ? 32 : 28;
  // Adds up the stored sizes, not the cmdsize fields. An index past the last command gives the end
  // of the commands.
  for (size_t i = 0; i < index && i < commands_.size(); ++i) offset += commands_[i].size();
  return offset;
}

std::vector<uint8_t> ThinImage::bytes() const {
  std::vector<uint8_t> out;
  put32(out, 0, is64_ ? 0xFEEDFACF : 0xFEEDFACE, big_);
  put32(out, 4, cputype_, big_);
  put32(out, 8, 3, big_);
  put32(out, 12, filetype_, big_);
  put32(out, kNcmds, static_cast<uint32_t>(commands_.size()), big_);
  put32(out, kSizeofcmds,
        static_cast<uint32_t>(command_offset(commands_.size()) - command_offset(0)), big_);
  put32(out, 24, 0, big_);
  // The 64-bit header has one more field; without it the commands would start at 28 instead of the
  // 32 that command_offset counts from.
  if (is64_) put32(out, 28, 0, big_);
  for (const auto& c : commands_) out.insert(out.end(), c.begin(), c.end());
  // Only ever lengthens: commands that reach past the last segment's end are kept whole.
  if (out.size() < file_end_) out.resize(file_end_);
  return out;
}

std::vector<uint8_t> fat_file(bool is64, const std::vector<FatEntry>& entries,
                              const std::vector<std::vector<uint8_t>>& contents, size_t file_size) {
  std::vector<uint8_t> out;
  put32(out, 0, is64 ? 0xCAFEBABF : 0xCAFEBABE, true);
  put32(out, 4, static_cast<uint32_t>(entries.size()), true);
  const size_t entry_size = is64 ? 32 : 20;
  for (size_t i = 0; i < entries.size(); ++i) {
    const FatEntry& e = entries[i];
    size_t at = 8 + i * entry_size;
    put32(out, at, e.cputype, true);
    put32(out, at + 4, e.cpusubtype, true);
    if (is64) {
      put64(out, at + 8, e.offset, true);
      put64(out, at + 16, e.size, true);
      put32(out, at + 24, 12, true);
      put32(out, at + 28, 0, true);
    } else {
      put32(out, at + 8, static_cast<uint32_t>(e.offset), true);
      put32(out, at + 12, static_cast<uint32_t>(e.size), true);
      put32(out, at + 16, 12, true);
    }
  }
  if (out.size() < file_size) out.resize(file_size);
  // Entries without contents keep zeros in their slice. The entry's size field is not looked at
  // here, so it may disagree with the image copied.
  for (size_t i = 0; i < entries.size() && i < contents.size(); ++i) {
    const auto& content = contents[i];
    if (entries[i].offset < 8 + entries.size() * entry_size) continue;  // keep the header
    // The offset is compared first, so that the subtraction cannot wrap for offsets near the top
    // of the 64-bit range.
    if (entries[i].offset > out.size() || out.size() - entries[i].offset < content.size()) continue;
    std::copy(content.begin(), content.end(),
              out.begin() + static_cast<std::ptrdiff_t>(entries[i].offset));
  }
  return out;
}

}  // namespace quor_test
