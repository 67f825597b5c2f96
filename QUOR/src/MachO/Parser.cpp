#include "QUOR/MachO/Parser.hpp"

#include <exception>
#include <optional>

#include "MachO/BinaryParser.hpp"
#include "MachO/layout.hpp"
#include "common/file.hpp"
#include "common/log.hpp"

namespace QUOR::MachO {
namespace {

struct Slice {
  uint64_t entry;  // where its fat_arch entry lies
  uint64_t offset;
  uint64_t size;
};

bool overlaps(const Slice& a, const Slice& b) {
  return a.offset < b.offset + b.size && b.offset < a.offset + a.size;
}

uint64_t entry_size(layout::Kind kind) {
  return kind == layout::Kind::fat64 ? layout::FAT_ARCH_64_SIZE : layout::FAT_ARCH_SIZE;
}

// The fat_arch entry `index`, or nothing when the entry itself is cut off.
std::optional<Slice> read_fat_arch(const detail::Reader& file, layout::Kind kind, uint32_t index) {
  const uint64_t entry = layout::FAT_HEADER_SIZE + uint64_t{index} * entry_size(kind);
  const unsigned word = kind == layout::Kind::fat64 ? 8 : 4;
  auto offset = file.read_word(entry + 8, word);
  auto size = file.read_word(entry + 8 + word, word);
  if (!offset || !size) return std::nullopt;
  return Slice{entry, *offset, *size};
}

// Why the slice cannot be read, or null when it can: it must lie inside the file,
// after the fat header, and apart from the slices accepted before it.
const char* refuse(const detail::Reader& file, uint64_t table_end, const Slice& slice,
                   const std::vector<Slice>& accepted) {
  if (!file.contains(slice.offset, slice.size)) return "extends past the end of the file";
  if (slice.offset < table_end) return "overlaps the fat header";
  for (const Slice& other : accepted) {
    if (overlaps(slice, other)) return "overlaps an earlier slice";
  }
  return nullptr;
}

// The slices of a fat file, in its header's order; those refused above and those
// that do not parse are left out.
std::unique_ptr<FatBinary> parse_fat(const detail::Reader& file, layout::Kind kind,
                                     const ParserConfig& config) {
  // identify() bounds the count by MAX_FAT_ARCHITECTURES.
  const uint32_t count = file.read<uint32_t>(4).value_or(0);
  const uint64_t table_end = layout::FAT_HEADER_SIZE + uint64_t{count} * entry_size(kind);
  std::vector<Slice> accepted;
  FatBinary::binaries_t binaries;
  for (uint32_t index = 0; index < count; ++index) {
    auto slice = read_fat_arch(file, kind, index);
    if (!slice) {
      detail::log_error("Mach-O: fat architecture {} is cut off (file offset {:#x})", index,
                        layout::FAT_HEADER_SIZE + uint64_t{index} * entry_size(kind));
      break;
    }
    if (const char* why = refuse(file, table_end, *slice, accepted)) {
      detail::log_warn("Mach-O: fat slice {} [{:#x}, +{:#x}) {}; left out (file offset {:#x})",
                       index, slice->offset, slice->size, why, slice->entry);
      continue;
    }
    accepted.push_back(*slice);
    auto bytes = file.slice(slice->offset, slice->size);
    auto binary = bytes ? BinaryParser::parse(*bytes, slice->offset, config) : nullptr;
    if (!binary) {
      detail::log_warn("Mach-O: fat slice {} does not parse; left out (file offset {:#x})", index,
                       slice->offset);
      continue;
    }
    binaries.push_back(std::move(binary));
  }
  if (binaries.empty()) return nullptr;
  return std::make_unique<FatBinary>(std::move(binaries));
}

std::unique_ptr<FatBinary> parse_bytes(const std::vector<uint8_t>& data,
                                       const ParserConfig& config) {
  detail::Reader file(data.data(), data.size(), detail::Endian::big);
  const layout::Kind kind = layout::identify(file);
  switch (kind) {
    case layout::Kind::none: return nullptr;
    case layout::Kind::fat32:
    case layout::Kind::fat64: return parse_fat(file, kind, config);
    case layout::Kind::thin: break;
  }
  auto binary = BinaryParser::parse(file, 0, config);
  if (!binary) return nullptr;
  FatBinary::binaries_t binaries;
  binaries.push_back(std::move(binary));
  return std::make_unique<FatBinary>(std::move(binaries));
}

}  // namespace

std::unique_ptr<FatBinary> Parser::parse(const std::vector<uint8_t>& data,
                                         const ParserConfig& config) {
  try {
    return parse_bytes(data, config);
  } catch (const std::exception& e) {
    detail::log_error("Mach-O: parsing failed: {}", e.what());
  } catch (...) {
    detail::log_error("Mach-O: parsing failed");
  }
  return nullptr;
}

std::unique_ptr<FatBinary> Parser::parse(const std::string& path, const ParserConfig& config) {
  try {
    auto data = detail::read_file(path);
    if (!data) {
      detail::log_error("Mach-O: cannot read '{}'", path);
      return nullptr;
    }
    return parse(*data, config);
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<Binary> Parser::parse_first(const std::string& path, const ParserConfig& config) {
  auto fat = parse(path, config);
  return fat ? fat->take(0) : nullptr;
}

}  // namespace QUOR::MachO
