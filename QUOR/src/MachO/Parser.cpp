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
  uint64_t offset;
  uint64_t size;
};

bool overlaps(const Slice& a, const Slice& b) {
  return a.offset < b.offset + b.size && b.offset < a.offset + a.size;
}

// The fat_arch entry `index`, or nothing when the table entry itself is cut off.
std::optional<Slice> read_fat_arch(const detail::Reader& file, layout::Kind kind, uint32_t index) {
  const bool wide = kind == layout::Kind::fat64;
  const uint64_t entry =
      layout::FAT_HEADER_SIZE +
      uint64_t{index} * (wide ? layout::FAT_ARCH_64_SIZE : layout::FAT_ARCH_SIZE);
  const unsigned word = wide ? 8 : 4;
  auto offset = file.read_word(entry + 8, word);
  auto size = file.read_word(entry + 8 + word, word);
  if (!offset || !size) return std::nullopt;
  return Slice{*offset, *size};
}

// The slices of a fat file, in its header's order. A slice that lies outside the
// file, over the fat header, or over an earlier slice is left out; so is one that
// does not parse.
std::unique_ptr<FatBinary> parse_fat(const detail::Reader& file, layout::Kind kind,
                                     const ParserConfig& config) {
  const uint32_t count = file.read<uint32_t>(4).value_or(0);  // < MAX_FAT_ARCHITECTURES
  const uint64_t table_end =
      layout::FAT_HEADER_SIZE +
      uint64_t{count} *
          (kind == layout::Kind::fat64 ? layout::FAT_ARCH_64_SIZE : layout::FAT_ARCH_SIZE);
  std::vector<Slice> accepted;
  FatBinary::binaries_t binaries;
  for (uint32_t index = 0; index < count; ++index) {
    auto slice = read_fat_arch(file, kind, index);
    if (!slice) {
      detail::log_error("Mach-O: fat architecture {} is cut off (file offset {:#x})", index,
                        table_end);
      break;
    }
    if (!file.contains(slice->offset, slice->size) || slice->offset < table_end) {
      detail::log_error("Mach-O: fat slice {} [{:#x}, +{:#x}) lies outside the file's slices area",
                        index, slice->offset, slice->size);
      continue;
    }
    bool clash = false;
    for (const Slice& other : accepted) clash = clash || overlaps(*slice, other);
    if (clash) {
      detail::log_error("Mach-O: fat slice {} at file offset {:#x} overlaps an earlier slice",
                        index, slice->offset);
      continue;
    }
    accepted.push_back(*slice);
    auto bytes = file.slice(slice->offset, slice->size);
    auto binary = BinaryParser::parse(*bytes, slice->offset, config);
    if (!binary) {
      detail::log_error("Mach-O: fat slice {} at file offset {:#x} left out", index, slice->offset);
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
