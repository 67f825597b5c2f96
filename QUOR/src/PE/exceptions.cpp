// The exception table (directory 3): 12-byte RUNTIME_FUNCTION entries for x86-64
// images, 8-byte entries for the ARM64 family. Entries keep the file's order, which
// is not always sorted.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include "PE/parsers.hpp"
#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/unwind_aarch64/PackedFunction.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"
#include "common/log.hpp"

namespace QUOR::PE {

const unwind_aarch64::UnpackedFunction::xdata_t& unwind_aarch64::UnpackedFunction::xdata() const {
  static const xdata_t none;
  return xdata_ ? *xdata_ : none;
}

// A table of entries is freed without a walk, and an entry costs 32 bytes at most.
static_assert(std::is_trivially_destructible_v<RuntimeFunctionX64> &&
              std::is_trivially_destructible_v<unwind_aarch64::UnpackedFunction> &&
              std::is_trivially_destructible_v<unwind_aarch64::PackedFunction>);
static_assert(sizeof(RuntimeFunctionX64) <= 32 && sizeof(unwind_aarch64::UnpackedFunction) <= 32 &&
              sizeof(unwind_aarch64::PackedFunction) + sizeof(void*) <= 32);

namespace detail {
namespace {

using QUOR::detail::Source;
using QUOR::detail::Window;
using Flag = RuntimeFunctionAArch64::PACKED_FLAGS;

constexpr uint64_t X64_ENTRY_SIZE = 12;
constexpr uint64_t ARM64_ENTRY_SIZE = 8;
// Slack over the file size for the unwind budget, so that small files whose records
// are shared by many entries still decode whole.
constexpr uint64_t BUDGET_SLACK = 64 * 1024;
// How much of the table is read at once.
constexpr uint64_t TABLE_WINDOW = uint64_t{128} << 10;

// The unwind records, read through the raw data of the section each lies in: the
// first record of a section reads all of it, once (records cluster in .xdata or
// .rdata); a record outside every section, or running past the end of its section,
// is read from the file itself.
class UnwindBytes {
 public:
  UnwindBytes(const Source& input, const Reader& file, const Binary& binary)
      : input_(input), file_(file), binary_(binary) {}

  const Reader& at(uint64_t offset) {
    const Section* section = section_holding(offset);
    if (section == nullptr) return file_;
    auto it = windows_.find(section);
    if (it == windows_.end()) {
      // Sections may overlap: together the windows hold at most the file once.
      const uint64_t extent = raw_extent(*section);
      if (extent > loadable_) return file_;
      loadable_ -= extent;
      auto window = input_.read(section->pointerto_raw_data(), extent);
      std::optional<Reader> paged;
      if (window) paged = Reader::paged(input_, file_.size(), window->bytes());
      it = windows_.emplace(section, Loaded{std::move(window), paged}).first;
    }
    return it->second.paged ? *it->second.paged : file_;
  }

 private:
  struct Loaded {
    std::optional<Window> window;
    std::optional<Reader> paged;  // over `window`
  };

  // The part of the section's raw data that the file holds.
  uint64_t raw_extent(const Section& s) const {
    const uint64_t start = s.pointerto_raw_data();
    if (start >= input_.size()) return 0;
    return std::min<uint64_t>(s.sizeof_raw_data(), input_.size() - start);
  }

  // The first section in table order whose raw data holds `offset`, by a binary search
  // of the pieces made once: a walk of the table for every entry would cost entries x
  // sections, which a hostile file makes large.
  const Section* section_holding(uint64_t offset) {
    if (!indexed_) index_pieces();
    auto after = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                  [](uint64_t o, const Piece& p) { return o < p.start; });
    return after == pieces_.begin() ? nullptr : std::prev(after)->section;
  }

  // The file cut where any section's raw data starts or ends; each piece names the
  // first section (in table order) that covers it, or none.
  void index_pieces() {
    indexed_ = true;
    const auto& sections = binary_.section_entries();
    struct Edge {
      uint64_t at;
      bool starts;
      size_t index;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < sections.size(); ++i) {
      const uint64_t extent = raw_extent(sections[i]);
      if (extent == 0) continue;
      const uint64_t start = sections[i].pointerto_raw_data();  // start + extent <= size
      edges.push_back({start, true, i});
      edges.push_back({start + extent, false, i});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
    std::set<size_t> covering;
    for (size_t e = 0; e < edges.size();) {
      const uint64_t at = edges[e].at;
      for (; e < edges.size() && edges[e].at == at; ++e) {
        if (edges[e].starts) {
          covering.insert(edges[e].index);
        } else {
          covering.erase(edges[e].index);
        }
      }
      const Section* first = covering.empty() ? nullptr : &sections[*covering.begin()];
      if (pieces_.empty() || pieces_.back().section != first) pieces_.push_back({at, first});
    }
  }

  const Source& input_;
  const Reader& file_;
  const Binary& binary_;
  struct Piece {
    uint64_t start;          // up to the next piece's start
    const Section* section;  // null where no section's raw data lies
  };
  std::vector<Piece> pieces_;
  bool indexed_ = false;
  uint64_t loadable_ = input_.size();
  std::map<const Section*, Loaded> windows_;
};

// A field of an entry of a window that holds whole entries only.
uint32_t field(const uint8_t* entry, unsigned offset) {
  uint32_t value;
  std::memcpy(&value, entry + offset, sizeof value);
  return QUOR::detail::Reader::host_endian() == QUOR::detail::Endian::little
             ? value
             : QUOR::detail::byteswap(value);
}

RuntimeFunctionX64& x64_entry(const uint8_t* raw, UnwindBytes& unwind_bytes, const Binary& binary,
                              const ParserConfig& config, uint64_t at, DecodeBudget& budget,
                              Binary::exception_blocks_t& blocks) {
  const uint32_t begin = field(raw, 0);
  const uint32_t end = field(raw, 4);
  const uint32_t unwind = field(raw, 8);
  auto& entry = blocks.x64.emplace_back(begin, end, unwind, static_cast<uint32_t>(at));
  if (!config.parse_x64_unwind_info || unwind == 0) return entry;
  // An odd unwind RVA points to another entry rather than to an UNWIND_INFO record.
  if ((unwind & 1) != 0) return entry;
  if (auto offset = binary.rva_to_offset(unwind)) {
    if (auto info = decode_unwind_info(unwind_bytes.at(*offset), *offset, budget)) {
      entry.set_unwind_info(&blocks.x64_unwind.emplace_back(std::move(*info)));
    }
  } else {
    QUOR::detail::log_debug("PE: unwind info RVA 0x{:x} of entry 0x{:x} outside the file", unwind,
                            at);
  }
  return entry;
}

ExceptionInfo& arm64_entry(const uint8_t* raw, UnwindBytes& unwind_bytes, const Binary& binary,
                           const ParserConfig& config, uint64_t at, DecodeBudget& budget,
                           Binary::exception_blocks_t& blocks) {
  const uint32_t begin = field(raw, 0);
  const uint32_t word = field(raw, 4);
  const auto offset = static_cast<uint32_t>(at);
  switch (static_cast<Flag>(word & 3)) {
    case Flag::PACKED:
    case Flag::PACKED_FRAGMENT: return blocks.arm64_packed.emplace_back(begin, offset, word);
    case Flag::RESERVED:
      return blocks.arm64_reserved.emplace_back(begin, offset, 0, Flag::RESERVED);
    case Flag::UNPACKED: break;
  }
  auto& entry = blocks.arm64_unpacked.emplace_back(begin, offset, word);
  if (!config.parse_arm64_xdata) return entry;
  if (auto xdata = binary.rva_to_offset(word)) {
    if (auto decoded = decode_xdata(unwind_bytes.at(*xdata), *xdata, budget)) {
      entry.set_xdata(&blocks.arm64_xdata.emplace_back(std::move(*decoded)));
    }
  } else {
    QUOR::detail::log_debug("PE: .xdata RVA 0x{:x} of entry 0x{:x} outside the file", word, at);
  }
  return entry;
}

// Calls visit(entry, at) for each entry of the table (its bytes and its file offset),
// a window at a time; stops where the file ends early (it may have shrunk). Returns
// how many were visited.
template <class Visit>
uint64_t for_each_entry(const Source& input, uint64_t start, uint64_t count, uint64_t entry_size,
                        Visit&& visit) {
  const uint64_t per_window = TABLE_WINDOW / entry_size;
  uint64_t done = 0;
  while (done < count) {
    const uint64_t n = std::min(count - done, per_window);
    const uint64_t at = start + done * entry_size;
    const auto window = input.read(at, n * entry_size);
    const uint64_t got = window ? window->size() / entry_size : 0;
    const uint8_t* raw = window ? window->bytes().data() : nullptr;
    for (uint64_t i = 0; i < got; ++i) visit(raw + i * entry_size, at + i * entry_size);
    done += got;
    if (got < n) {
      QUOR::detail::log_debug("PE: the file ended after {} of {} exception entries", done, count);
      break;
    }
  }
  return done;
}

}  // namespace

Binary::exceptions_t parse_exceptions(const Source& input, const Reader& file, const Binary& binary,
                                      const ParserConfig& config,
                                      Binary::exception_blocks_t& blocks) {
  std::vector<ExceptionInfo*> entries;
  const DataDirectory* dir = binary.data_directory(DataDirectory::TYPES::EXCEPTION_TABLE);
  if (dir == nullptr || dir->RVA() == 0 || dir->size() == 0) return {};

  const bool arm64 = is_arm64_family(binary.machine());
  const bool x64 = binary.machine() == static_cast<uint16_t>(MACHINE_TYPES::AMD64);
  if (!arm64 && !x64) return {};
  const uint64_t entry_size = arm64 ? ARM64_ENTRY_SIZE : X64_ENTRY_SIZE;

  auto start = binary.rva_to_offset(dir->RVA());
  if (!start) {
    QUOR::detail::log_debug("PE: exception table RVA 0x{:x} outside the file", dir->RVA());
    return {};
  }
  const uint64_t room = *start < file.size() ? file.size() - *start : 0;
  const uint64_t count = cap_count(dir->size() / entry_size, room, entry_size);
  if (count < dir->size() / entry_size) {
    QUOR::detail::log_debug("PE: exception table at 0x{:x} holds {} of {} entries", *start, count,
                            dir->size() / entry_size);
  }

  // Each block is sized once, so that the entries never move: ARM64 tables are
  // counted by form first.
  if (arm64) {
    uint64_t packed = 0, unpacked = 0, reserved = 0;
    for_each_entry(input, *start, count, entry_size, [&](const uint8_t* raw, uint64_t) {
      switch (static_cast<Flag>(field(raw, 4) & 3)) {
        case Flag::PACKED:
        case Flag::PACKED_FRAGMENT: ++packed; break;
        case Flag::RESERVED: ++reserved; break;
        case Flag::UNPACKED: ++unpacked; break;
      }
    });
    blocks.arm64_packed.reserve(packed);
    blocks.arm64_unpacked.reserve(unpacked);
    blocks.arm64_reserved.reserve(reserved);
    entries.reserve(packed + unpacked + reserved);
  } else {
    blocks.x64.reserve(count);
  }

  UnwindBytes unwind_bytes(input, file, binary);
  DecodeBudget budget(file.size() + BUDGET_SLACK);
  for_each_entry(input, *start, count, entry_size, [&](const uint8_t* raw, uint64_t at) {
    if (arm64) {
      auto& block = blocks;
      // A file that changed between the two passes could overflow a block; its
      // entries would then move, so the rest are left out.
      const Flag flag = static_cast<Flag>(field(raw, 4) & 3);
      const bool full = (flag == Flag::UNPACKED &&
                         block.arm64_unpacked.size() == block.arm64_unpacked.capacity()) ||
                        (flag == Flag::RESERVED &&
                         block.arm64_reserved.size() == block.arm64_reserved.capacity()) ||
                        ((flag == Flag::PACKED || flag == Flag::PACKED_FRAGMENT) &&
                         block.arm64_packed.size() == block.arm64_packed.capacity());
      if (full) return;
      entries.push_back(&arm64_entry(raw, unwind_bytes, binary, config, at, budget, blocks));
    } else {
      x64_entry(raw, unwind_bytes, binary, config, at, budget, blocks);
    }
  });
  if (x64) return Binary::exceptions_t(blocks.x64.data(), blocks.x64.size());
  return Binary::exceptions_t(std::move(entries));
}

}  // namespace detail
}  // namespace QUOR::PE
