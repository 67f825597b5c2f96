#include "QUOR/MachO/Parser.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "MachO/BinaryParser.hpp"
#include "MachO/layout.hpp"
#include "common/file_reader.hpp"
#include "common/log.hpp"
#include "common/parse_file.hpp"
#include "common/source.hpp"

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

// The fat_arch entry `index` of the table in `file`, or nothing when the entry itself
// is cut off.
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
const char* refuse(const detail::Source& input, uint64_t table_end, const Slice& slice,
                   const std::vector<Slice>& accepted) {
  if (!input.contains(slice.offset, slice.size)) return "extends past the end of the file";
  if (slice.offset < table_end) return "overlaps the fat header";
  for (const Slice& other : accepted) {
    if (overlaps(slice, other)) return "overlaps an earlier slice";
  }
  return nullptr;
}

// How many slices a parse keeps.
enum class Keep { all, first };

// The slices of a fat file, in its header's order; those refused above and those
// that do not parse are left out. With Keep::first, the parse stops at the first
// slice that parses.
std::unique_ptr<FatBinary> parse_fat(const detail::Source& input, layout::Kind kind,
                                     const ParserConfig& config, Keep keep) {
  // identify() bounds the count by MAX_FAT_ARCHITECTURES.
  uint8_t count_bytes[4] = {};
  input.read_exact(4, count_bytes, sizeof count_bytes);
  const uint32_t count =
      detail::Reader(count_bytes, 4, detail::Endian::big).read<uint32_t>(0).value_or(0);
  const uint64_t table_end = layout::FAT_HEADER_SIZE + uint64_t{count} * entry_size(kind);
  const auto table = input.read(0, std::min(table_end, input.size()), detail::Endian::big);
  if (!table) return nullptr;
  std::vector<Slice> accepted;
  FatBinary::binaries_t binaries;
  for (uint32_t index = 0; index < count; ++index) {
    auto slice = read_fat_arch(table->bytes(), kind, index);
    if (!slice) {
      detail::log_error("Mach-O: fat architecture {} is cut off (file offset {:#x})", index,
                        layout::FAT_HEADER_SIZE + uint64_t{index} * entry_size(kind));
      break;
    }
    if (const char* why = refuse(input, table_end, *slice, accepted)) {
      detail::log_warn("Mach-O: fat slice {} [{:#x}, +{:#x}) {}; left out (file offset {:#x})",
                       index, slice->offset, slice->size, why, slice->entry);
      continue;
    }
    accepted.push_back(*slice);
    auto binary = BinaryParser::parse(input, slice->offset, slice->size, config);
    if (!binary) {
      detail::log_warn("Mach-O: fat slice {} does not parse; left out (file offset {:#x})", index,
                       slice->offset);
      continue;
    }
    binaries.push_back(std::move(binary));
    if (keep == Keep::first) break;
  }
  if (binaries.empty()) return nullptr;
  return std::make_unique<FatBinary>(std::move(binaries));
}

std::unique_ptr<FatBinary> parse_input(const detail::Source& input, const ParserConfig& config,
                                       Keep keep) {
  uint8_t head[layout::FAT_HEADER_SIZE] = {};
  const uint64_t got = std::min<uint64_t>(input.size(), sizeof head);
  if (!input.read_exact(0, head, got)) return nullptr;
  const layout::Kind kind = layout::identify(detail::Reader(head, got, detail::Endian::big));
  switch (kind) {
    case layout::Kind::none: return nullptr;
    case layout::Kind::fat32:
    case layout::Kind::fat64: return parse_fat(input, kind, config, keep);
    case layout::Kind::thin: break;
  }
  auto binary = BinaryParser::parse(input, 0, input.size(), config);
  if (!binary) return nullptr;
  FatBinary::binaries_t binaries;
  binaries.push_back(std::move(binary));
  return std::make_unique<FatBinary>(std::move(binaries));
}

// The parse of the file at `path`, logged and null on any failure.
std::unique_ptr<FatBinary> parse_path(const std::string& path, const ParserConfig& config,
                                      Keep keep) {
  return detail::parse_file("Mach-O", path, [&](const detail::Source& input) {
    return parse_input(input, config, keep);
  });
}

}  // namespace

std::unique_ptr<FatBinary> Parser::parse(const std::vector<uint8_t>& data,
                                         const ParserConfig& config) {
  try {
    return parse_input(detail::Source(data.data(), data.size()), config, Keep::all);
  } catch (const std::exception& e) {
    detail::log_error("Mach-O: parsing failed: {}", e.what());
  } catch (...) {
    detail::log_error("Mach-O: parsing failed");
  }
  return nullptr;
}

std::unique_ptr<FatBinary> Parser::parse(const std::string& path, const ParserConfig& config) {
  return parse_path(path, config, Keep::all);
}

std::unique_ptr<FatBinary> Parser::parse_source(const detail::Source& input,
                                                const ParserConfig& config) {
  try {
    return parse_input(input, config, Keep::all);
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<Binary> Parser::parse_first(const std::string& path, const ParserConfig& config) {
  auto fat = parse_path(path, config, Keep::first);
  return fat ? fat->take(0) : nullptr;
}

}  // namespace QUOR::MachO
