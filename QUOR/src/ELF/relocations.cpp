// REL, RELA and RELR tables, found through the section headers or, for a file
// without them, through the dynamic table.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "ELF/stages.hpp"
#include "ELF/tables.hpp"
#include "common/append.hpp"
#include "common/bulk_memory.hpp"

namespace QUOR::ELF::detail {
namespace {

using ENCODING = Relocation::ENCODING;

template <class T>
T load(const uint8_t* p, bool swap) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return swap ? QUOR::detail::byteswap(value) : value;
}

// relocation_size() for one file, remembering the last type: tables hold long runs of
// one type.
class SizeOf {
 public:
  explicit SizeOf(const FileView& file) : machine_(file.machine), is64_(file.is64) {}
  size_t operator()(uint32_t type) {
    if (!known_ || type != type_) {
      type_ = type;
      size_ = relocation_size(machine_, is64_, type);
      known_ = true;
    }
    return size_;
  }

 private:
  uint16_t machine_;
  bool is64_;
  bool known_ = false;
  uint32_t type_ = 0;
  size_t size_ = 0;
};

uint64_t entry_size_of(const FileView& file, ENCODING kind) {
  switch (kind) {
    case ENCODING::REL: return file.sizes().rel;
    case ENCODING::RELA: return file.sizes().rela;
    case ENCODING::RELR: return file.sizes().relr;
  }
  return 0;
}

// Decodes tables into one list, in two passes: the first counts what the tables
// hold, so that the list is allocated once at its final size, the second decodes.
// Two budgets keep hostile files from multiplying themselves: the tables of a
// well-formed file never overlap, so together they span at most the file (many
// headers naming one table read it once); and every RELR-relocated place holds its
// addend in the file, so RELR yields at most one address per word of file, whatever
// its bitmaps say.
class Decoder {
 public:
  explicit Decoder(const FileView& file)
      : file_(file), table_budget_(file.size()), relr_budget_(file.size() / file.word_size()) {}

  /// Queues the table of `size` bytes at `offset`; `entry_size` 0 stands for the
  /// natural one. `what` names the table in diagnostics.
  void add(ENCODING kind, uint64_t offset, uint64_t size, uint64_t entry_size, std::string what) {
    const uint64_t natural = entry_size_of(file_, kind);
    if (entry_size == 0) entry_size = natural;
    if (entry_size != natural) {
      QUOR::detail::log_error("ELF relocation table {} at {:#x}: entries of {} bytes, expected {}",
                              what, offset, entry_size, natural);
      return;
    }
    if (!file_.source->contains(offset, size)) {
      QUOR::detail::log_error("ELF relocation table {} at {:#x} ({} bytes) is outside the file",
                              what, offset, size);
      return;
    }
    if (size > table_budget_) {
      QUOR::detail::log_error(
          "ELF relocation table {} at {:#x} ({} bytes) overlaps tables read before; skipped", what,
          offset, size);
      return;
    }
    table_budget_ -= size;
    tables_.push_back(Table{kind, offset, size / entry_size, std::move(what)});
  }

  Binary::relocations_t decode() {
    uint64_t total = 0;
    uint64_t relr = 0;
    for (const Table& t : tables_) {
      if (t.kind == ENCODING::RELR) {
        relr += count_relr(t, relr_budget_ - std::min(relr, relr_budget_));
      } else {
        total += t.count;
      }
    }
    // Once, at its final size: its allocator puts a large list on huge pages.
    out_.reserve(total + std::min(relr, relr_budget_));
    for (const Table& t : tables_) {
      if (t.kind == ENCODING::RELR) {
        decode_relr(t);
      } else {
        decode_rel(t);
      }
    }
    return std::move(out_);
  }

 private:
  struct Table {
    ENCODING kind;
    uint64_t offset;
    uint64_t count;
    std::string what;
  };

  // The hot loop of a parse: fields are loaded straight from the window, which holds
  // whole entries only.
  void decode_rel(const Table& t) {
    const uint64_t entry_size = entry_size_of(file_, t.kind);
    const bool rela = t.kind == ENCODING::RELA;
    const bool swap = file_.endian != QUOR::detail::Reader::host_endian();
    const bool is64 = file_.is64;
    SizeOf size_of(file_);
    for_each_window(file_, "relocation table", t.offset, t.count, entry_size,
                    [&](const QUOR::detail::Reader& bytes, uint64_t n) {
                      const uint8_t* p = bytes.data();
                      for (uint64_t i = 0; i < n; ++i, p += entry_size) {
                        uint64_t offset, info;
                        int64_t addend = 0;
                        if (is64) {
                          offset = load<uint64_t>(p, swap);
                          info = load<uint64_t>(p + 8, swap);
                          if (rela) addend = static_cast<int64_t>(load<uint64_t>(p + 16, swap));
                        } else {
                          offset = load<uint32_t>(p, swap);
                          info = load<uint32_t>(p + 4, swap);
                          if (rela) addend = static_cast<int32_t>(load<uint32_t>(p + 8, swap));
                        }
                        const auto [type, symbol] = split_info(info);
                        QUOR::detail::append(out_, offset, type, size_of(type), t.kind, symbol,
                                             addend);
                      }
                    });
  }

  // r_info into (type, symbol). MIPS64 packs three types in one entry, as a 32-bit
  // symbol, a special symbol and types 3, 2, 1 in the file's byte order; the
  // types combine as type | type2 << 8 | type3 << 16.
  std::pair<uint32_t, uint32_t> split_info(uint64_t info) const {
    if (!file_.is64) return {static_cast<uint32_t>(info & 0xff), static_cast<uint32_t>(info >> 8)};
    if (file_.machine == static_cast<uint16_t>(ARCH::MIPS)) {
      if (file_.endian == QUOR::detail::Endian::little) {
        const uint32_t type = static_cast<uint32_t>(
            ((info >> 56) & 0xff) | ((info >> 40) & 0xff00) | ((info >> 24) & 0xff0000));
        return {type, static_cast<uint32_t>(info & 0xffffffff)};
      }
      return {static_cast<uint32_t>(info & 0xffffff), static_cast<uint32_t>(info >> 32)};
    }
    return {static_cast<uint32_t>(info & 0xffffffff), static_cast<uint32_t>(info >> 32)};
  }

  uint64_t word_mask() const { return file_.is64 ? ~uint64_t{0} : uint64_t{0xffffffff}; }

  // How many addresses the RELR table yields, counting no further than `limit`.
  uint64_t count_relr(const Table& t, uint64_t limit) const {
    uint64_t n = 0;
    if (limit == 0) return 0;
    for_each_entry(file_, "RELR table", t.offset, t.count, file_.word_size(), [&](const Entry& e) {
      const uint64_t entry = e.get(relr::entry) & word_mask();
      n += (entry & 1) == 0 ? 1 : static_cast<uint64_t>(__builtin_popcountll(entry >> 1));
      return n < limit;
    });
    return n;
  }

  // An even entry is an address to relocate; an odd one a bitmap whose bit i (from 1)
  // relocates the word i - 1 past the last address, after which the window moves on
  // by the bitmap's width.
  void decode_relr(const Table& t) {
    const uint64_t word = file_.word_size();
    const uint64_t mask = word_mask();
    const unsigned bits = static_cast<unsigned>(word * 8);
    const uint32_t type = relative_relocation_type(file_.machine);
    uint64_t next = 0;
    for_each_entry(file_, "RELR table", t.offset, t.count, word, [&](const Entry& e) {
      const uint64_t entry = e.get(relr::entry);
      if ((entry & 1) == 0) {
        if (!emit(entry, type, t.what)) return false;
        next = (entry + word) & mask;
        return true;
      }
      for (unsigned bit = 1; bit < bits; ++bit) {
        if ((entry >> bit) & 1) {
          if (!emit((next + (bit - 1) * word) & mask, type, t.what)) return false;
        }
      }
      next = (next + (bits - 1) * word) & mask;
      return true;
    });
  }

  bool emit(uint64_t address, uint32_t type, const std::string& what) {
    if (relr_budget_ == 0) {
      QUOR::detail::log_error(
          "ELF RELR table {} relocates more words than the file holds; rest ignored", what);
      return false;
    }
    --relr_budget_;
    QUOR::detail::append(out_, address, type, file_.word_size() * size_t{8}, ENCODING::RELR, 0, 0);
    return true;
  }

  const FileView& file_;
  uint64_t table_budget_;
  uint64_t relr_budget_;
  std::vector<Table> tables_;
  Binary::relocations_t out_;
};

std::optional<ENCODING> encoding_of(SECTION_TYPES type) {
  switch (type) {
    case SECTION_TYPES::REL: return ENCODING::REL;
    case SECTION_TYPES::RELA: return ENCODING::RELA;
    case SECTION_TYPES::RELR: return ENCODING::RELR;
    default: return std::nullopt;
  }
}

// The dynamic tags that describe one table.
struct DynamicTable {
  DYNAMIC_TAGS address, size, entry_size;
  ENCODING kind;
};

}  // namespace

Binary::relocations_t read_section_relocations(const FileView& file,
                                               const Binary::sections_t& sections) {
  Decoder decoder(file);
  for (const auto& s : sections) {
    const auto kind = encoding_of(s.type());
    if (!kind) continue;
    decoder.add(*kind, s.file_offset(), s.size(), s.entry_size(),
                s.name().empty() ? std::string("(unnamed)") : s.name());
  }
  return decoder.decode();
}

Binary::relocations_t read_dynamic_relocations(const FileView& file,
                                               const Binary::segments_t& segments,
                                               const Binary::dynamic_entries_t& dynamic) {
  auto value_of = [&](DYNAMIC_TAGS tag) -> std::optional<uint64_t> {
    for (const auto& d : dynamic) {
      if (d.tag() == tag) return d.value();
    }
    return std::nullopt;
  };
  auto to_offset = [&](uint64_t address) -> std::optional<uint64_t> {
    for (const auto& s : segments) {
      if (s.type() == SEGMENT_TYPES::LOAD && s.file_backed_holds(address)) {
        return s.file_offset() + (address - s.virtual_address());
      }
    }
    return std::nullopt;
  };

  using T = DYNAMIC_TAGS;
  const auto plt_kind = value_of(T::PLTREL);
  const ENCODING jmprel_kind =
      plt_kind ? (*plt_kind == static_cast<uint64_t>(T::RELA) ? ENCODING::RELA : ENCODING::REL)
               : (value_of(T::RELA) ? ENCODING::RELA : ENCODING::REL);
  const std::array<DynamicTable, 4> tables = {{
      {T::RELA, T::RELASZ, T::RELAENT, ENCODING::RELA},
      {T::REL, T::RELSZ, T::RELENT, ENCODING::REL},
      {T::RELR, T::RELRSZ, T::RELRENT, ENCODING::RELR},
      {T::JMPREL, T::PLTRELSZ, T::END, jmprel_kind},
  }};

  Decoder decoder(file);
  for (const auto& t : tables) {
    const auto address = value_of(t.address);
    if (!address) continue;
    const uint64_t size = value_of(t.size).value_or(0);
    if (t.address == T::JMPREL) {
      // Some linkers count the PLT relocations in DT_RELASZ as well: read them once.
      const DynamicTable& same = tables[jmprel_kind == ENCODING::RELA ? 0 : 1];
      const auto outer = value_of(same.address);
      const uint64_t outer_size = value_of(same.size).value_or(0);
      if (outer && *address >= *outer && *address - *outer < outer_size &&
          size <= outer_size - (*address - *outer)) {
        continue;
      }
    }
    const uint64_t entry_size = t.entry_size == T::END ? 0 : value_of(t.entry_size).value_or(0);
    const auto offset = to_offset(*address);
    if (!offset) {
      QUOR::detail::log_error(
          "ELF dynamic relocation table at {:#x} is in no loaded part of the file", *address);
      continue;
    }
    decoder.add(t.kind, *offset, size, entry_size, fmt::format("at address {:#x}", *address));
  }
  return decoder.decode();
}

}  // namespace QUOR::ELF::detail
