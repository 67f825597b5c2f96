// The exception table (directory 3): 12-byte RUNTIME_FUNCTION entries for x86-64
// images, 8-byte entries for the ARM64 family. Entries keep the file's order, which
// is not always sorted.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "PE/parsers.hpp"
#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/unwind_aarch64/PackedFunction.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"
#include "common/bulk_memory.hpp"
#include "common/log.hpp"

namespace QUOR::PE {

const unwind_aarch64::UnpackedFunction::xdata_t& unwind_aarch64::UnpackedFunction::xdata() const {
  static const xdata_t none;
  return unwind_ != nullptr ? *static_cast<const xdata_t*>(unwind_) : none;
}

// Every form lives in a slot of the one block, read back through its ExceptionInfo at
// the slot's start; a block is freed without a walk; an entry costs its 32 bytes.
template <class Form>
constexpr bool kFitsASlot =
    std::is_standard_layout_v<Form>&& std::is_trivially_destructible_v<Form> &&
    sizeof(Form) == sizeof(ExceptionSlot) && alignof(Form) == alignof(ExceptionSlot);
static_assert(kFitsASlot<RuntimeFunctionX64> && kFitsASlot<RuntimeFunctionAArch64> &&
              kFitsASlot<unwind_aarch64::PackedFunction> &&
              kFitsASlot<unwind_aarch64::UnpackedFunction> && sizeof(ExceptionSlot) == 32);

namespace detail {
namespace {

using QUOR::detail::Source;
using QUOR::detail::Window;
using Flag = RuntimeFunctionAArch64::PACKED_FLAGS;

constexpr uint64_t X64_ENTRY_SIZE = 12;
constexpr uint64_t ARM64_ENTRY_SIZE = 8;
// The unwind budget: a record decodes into at most about twice the bytes it is read
// from (a 4-byte epilog scope becomes 8 bytes), so twice the file covers every record
// the file really holds, once; the slack lets small files decode whole.
constexpr uint64_t BUDGET_PER_FILE_BYTE = 2;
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
    // Records cluster: most lie in the piece of the file that the last one lay in.
    if (offset - last_start_ < last_size_) return *last_;
    const Held held = section_holding(offset);
    last_start_ = held.start;
    last_size_ = held.end - held.start;
    last_ = &reader_for(held.section);
    return *last_;
  }

 private:
  const Reader& reader_for(const Section* section) {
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
  // With the piece of the file that holds `offset`, [start, end), all of which that
  // section holds first.
  struct Held {
    const Section* section;
    uint64_t start, end;
  };
  Held section_holding(uint64_t offset) {
    if (!indexed_) index_pieces();
    auto after = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                  [](uint64_t o, const Piece& p) { return o < p.start; });
    const uint64_t end = after == pieces_.end() ? UINT64_MAX : after->start;
    if (after == pieces_.begin()) return {nullptr, 0, end};
    return {std::prev(after)->section, std::prev(after)->start, end};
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
  // The piece of the last lookup, [last_start_, last_start_ + last_size_), and its
  // reader; empty at first.
  uint64_t last_start_ = 0;
  uint64_t last_size_ = 0;
  const Reader* last_ = nullptr;
};

// A field of an entry of a window that holds whole entries only.
uint32_t field(const uint8_t* entry, unsigned offset) {
  uint32_t value;
  std::memcpy(&value, entry + offset, sizeof value);
  return QUOR::detail::Reader::host_endian() == QUOR::detail::Endian::little
             ? value
             : QUOR::detail::byteswap(value);
}

// The unwind records of the entries, each decoded once: entries that point to the
// record decoded last, by the same RVA or another that maps to the same place (a table
// may list one record any number of times over), share it, and every record kept is
// charged to the budget.
class Records {
 public:
  Records(const Source& input, const Reader& file, const Binary& binary,
          Binary::exception_blocks_t& blocks)
      : unwind_bytes_(input, file, binary),
        binary_(binary),
        blocks_(blocks),
        budget_(BUDGET_PER_FILE_BYTE * file.size() + BUDGET_SLACK) {}

  const RuntimeFunctionX64::unwind_info_t* x64(uint32_t rva, uint64_t entry_at) {
    return find(rva, entry_at, "unwind info", blocks_.x64_unwind, x64_last_,
                [&](const Reader& file, uint64_t offset, auto& record) {
                  return decode_unwind_info(file, offset, budget_, blocks_.unwind_codes, record);
                });
  }

  const unwind_aarch64::UnpackedFunction::xdata_t* arm64(uint32_t rva, uint64_t entry_at) {
    return find(rva, entry_at, ".xdata", blocks_.arm64_xdata, arm64_last_,
                [&](const Reader& file, uint64_t offset, auto& record) {
                  return decode_xdata(file, offset, budget_, blocks_.unwind_codes,
                                      blocks_.epilog_scopes, record);
                });
  }

  /// Points the records' spans into the buffers, which no longer grow: each record's
  /// parts follow those of the records kept before it (a table has records of one
  /// kind only).
  void finish() {
    size_t codes_at = 0, scopes_at = 0;
    blocks_.x64_unwind.for_each([&](RuntimeFunctionX64::unwind_info_t& info) {
      const size_t codes = size_t{info.count_opcodes} * 2;
      info.raw_opcodes = span<uint8_t>(blocks_.unwind_codes.data() + codes_at, codes);
      codes_at += codes;
    });
    blocks_.arm64_xdata.for_each([&](unwind_aarch64::UnpackedFunction::xdata_t& x) {
      const size_t codes = size_t{x.code_words} * 4, scopes = x.E ? 0 : x.epilog_count;
      x.epilog_scopes = span<unwind_aarch64::UnpackedFunction::epilog_scope_t>(
          blocks_.epilog_scopes.data() + scopes_at, scopes);
      x.unwind_code = span<uint8_t>(blocks_.unwind_codes.data() + codes_at, codes);
      codes_at += codes;
      scopes_at += scopes;
    });
  }

 private:
  template <class Record>
  struct Last {
    uint64_t rva = UINT64_MAX;
    uint64_t offset = UINT64_MAX;
    const Record* record = nullptr;
  };

  // The record at `rva`: the last one again (the common case, kept small enough to
  // inline) or another, looked up and decoded.
  template <class Record, class Decode>
  const Record* find(uint32_t rva, uint64_t entry_at, const char* what, stable_list<Record>& kept,
                     Last<Record>& last, Decode&& decode) {
    if (rva == last.rva) return last.record;
    return find_other(rva, entry_at, what, kept, last, std::forward<Decode>(decode));
  }

  // Out of line, so that the common case stays small where it is inlined.
  template <class Record, class Decode>
  [[gnu::noinline]] const Record* find_other(uint32_t rva, uint64_t entry_at, const char* what,
                                             stable_list<Record>& kept, Last<Record>& last,
                                             Decode&& decode) {
    const auto offset = rva_to_offset(rva);
    if (!offset) {
      QUOR::detail::log_debug("PE: {} RVA 0x{:x} of entry 0x{:x} outside the file", what, rva,
                              entry_at);
      last = {rva, UINT64_MAX, nullptr};
      return nullptr;
    }
    last.rva = rva;
    if (*offset != last.offset) {
      // Decoded in place, and taken back when it does not decode.
      Record& record = kept.emplace_back();
      last.offset = *offset;
      last.record = &record;
      if (!decode(unwind_bytes_.at(*offset), *offset, record)) {
        kept.pop_back();
        last.record = nullptr;
      }
    }
    return last.record;
  }

  // Binary::rva_to_offset, through the run of RVAs the last one lay in: the records
  // of a table mostly lie in one section.
  std::optional<uint64_t> rva_to_offset(uint32_t rva) {
    if (rva - run_.begin >= run_.end - run_.begin) run_ = binary_.rva_run(rva);
    if (rva - run_.begin >= run_.end - run_.begin) return std::nullopt;
    return run_.offset + (rva - run_.begin);
  }

  UnwindBytes unwind_bytes_;
  const Binary& binary_;
  Binary::rva_run_t run_;
  Binary::exception_blocks_t& blocks_;
  DecodeBudget budget_;
  Last<RuntimeFunctionX64::unwind_info_t> x64_last_;
  Last<unwind_aarch64::UnpackedFunction::xdata_t> arm64_last_;
};

// The entry at file offset `at`, built in `slot`, its record (when asked for) from
// `records`.
void x64_entry(const uint8_t* raw, uint64_t at, ExceptionSlot& slot, Records& records,
               const ParserConfig& config) {
  const uint32_t unwind = field(raw, 8);
  // An odd unwind RVA points to another entry rather than to an UNWIND_INFO record.
  const bool has_record = config.parse_x64_unwind_info && unwind != 0 && (unwind & 1) == 0;
  new (slot.bytes)
      RuntimeFunctionX64(field(raw, 0), field(raw, 4), unwind, static_cast<uint32_t>(at),
                         has_record ? records.x64(unwind, at) : nullptr);
}

void arm64_entry(const uint8_t* raw, uint64_t at, ExceptionSlot& slot, Records& records,
                 const ParserConfig& config) {
  const uint32_t begin = field(raw, 0);
  const uint32_t word = field(raw, 4);
  const auto offset = static_cast<uint32_t>(at);
  switch (static_cast<Flag>(word & 3)) {
    case Flag::PACKED:
    case Flag::PACKED_FRAGMENT:
      new (slot.bytes) unwind_aarch64::PackedFunction(begin, offset, word);
      return;
    case Flag::RESERVED: new (slot.bytes) RuntimeFunctionAArch64(begin, offset, word); return;
    case Flag::UNPACKED:
      new (slot.bytes) unwind_aarch64::UnpackedFunction(
          begin, offset, word, config.parse_arm64_xdata ? records.arm64(word, at) : nullptr);
      return;
  }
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
      QUOR::detail::log_error("PE: the file ended after {} of {} exception entries", done, count);
      break;
    }
  }
  return done;
}

}  // namespace

Binary::exceptions_t parse_exceptions(const Source& input, const Reader& file, const Binary& binary,
                                      const ParserConfig& config,
                                      Binary::exception_blocks_t& blocks) {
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
    QUOR::detail::log_error("PE: exception table at 0x{:x} holds {} of {} entries", *start, count,
                            dir->size() / entry_size);
  }

  // Sized once, so that the entries never move; each slot is filled once, in order.
  blocks.entries.reset(new ExceptionSlot[count]);
  // Fresh memory filled once: huge pages cost a fault per 2 MiB of it, not per 4 KiB.
  QUOR::detail::memory::prefer_huge_pages(blocks.entries.get(), count * sizeof(ExceptionSlot));
  blocks.nb_entries = 0;
  Records records(input, file, binary, blocks);
  auto fill = [&](auto&& entry) {
    for_each_entry(input, *start, count, entry_size, [&](const uint8_t* raw, uint64_t at) {
      entry(raw, at, blocks.entries[blocks.nb_entries++], records, config);
    });
  };
  // Through lambdas, which the compiler inlines into the walk, unlike a function
  // passed by reference.
  if (arm64) {
    fill([](auto&&... args) { arm64_entry(args...); });
  } else {
    fill([](auto&&... args) { x64_entry(args...); });
  }
  records.finish();
  return Binary::exceptions_t(blocks.entries.get(), blocks.nb_entries);
}

}  // namespace detail
}  // namespace QUOR::PE
