#include "DWARF/encoder.hpp"

#include <deque>
#include <limits>
#include <string>
#include <string_view>

#include "DWARF/address_tables.hpp"
#include "DWARF/constants.hpp"
#include "DWARF/elf_file.hpp"
#include "DWARF/entries.hpp"
#include "DWARF/info_writer.hpp"
#include "common/log.hpp"

namespace QUOR::dwarf::detail {
namespace {

using namespace dw;  // NOLINT: the DW_* names read best unqualified here

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

/// The units of a model, one after the other: .debug_info streamed to the output,
/// the other (much smaller) sections kept for the caller to place after it.
class Encoder {
 public:
  Encoder(Model& model, Output& out, uint64_t info_start)
      : model_(model),
        info_(out, info_start, model.big_endian, model.address_size()),
        addresses_(model.big_endian, model.address_size(), out),
        entries_(info_, addresses_) {}

  /// False (logged) when the output failed or the DWARF does not fit 32-bit DWARF.
  bool run() {
    uint64_t name_bytes = 0, entries = 0;
    for (const UnitNode& unit : model_.units) {
      name_bytes += unit.name_bytes;
      entries += unit.entries.size();
    }
    info_.reserve_strings(name_bytes);
    info_.expect_entries(entries);
    size_t index = 0;
    for (UnitNode& unit : model_.units) {
      write_unit(unit, index++);
      if (!info_.ok()) return false;
    }
    addresses_.finish();
    return info_.finish({addresses_.rnglists().size(), addresses_.aranges().size()});
  }

  uint64_t info_size() const { return info_.size(); }

  /// The sections held in memory, in the order of the section table, for the output
  /// to take; .debug_info (already written) is the second.
  std::vector<std::pair<std::string_view, ByteWriter*>> sections() {
    std::vector<std::pair<std::string_view, ByteWriter*>> out = {
        {".debug_abbrev", &info_.abbreviations()},
        {".debug_info", nullptr},
        {".debug_str", &info_.strings()}};
    if (addresses_.rnglists().size()) out.push_back({".debug_rnglists", &addresses_.rnglists()});
    if (addresses_.aranges().size()) out.push_back({".debug_aranges", &addresses_.aranges()});
    return out;
  }

 private:
  void write_unit(UnitNode& unit, size_t index) {
    info_.begin_unit(unit);
    const bool has_code = addresses_.start_unit(unit);
    const bool children = !unit.entries.empty();
    auto die = info_.begin<TAG_compile_unit>(children);
    die.name<AT_producer>(unit.producer.empty() ? std::string_view("QUOR")
                                                : std::string_view(unit.producer));
    die.data2<AT_language>(LANG_C99);
    if (unit.name.empty()) {
      generated_names_.push_back("unit" + std::to_string(index));
      die.name(generated_names_.back());
    } else {
      die.name(unit.name);
    }
    uint64_t ranges_at = 0;
    if (has_code) {
      die.address<AT_low_pc>(0);  // the base of the unit's ranges; they are absolute
      // The unit's code is gathered while its functions are written.
      ranges_at = die.sec_offset_filled_in_later<AT_ranges>();
    }
    info_.end(die);

    for (const Entry& entry : unit.entries) {
      switch (entry.kind) {
        case Entry::Kind::TYPE: entries_.write_type(*static_cast<TypeNode*>(entry.node)); break;
        case Entry::Kind::FUNCTION: {
          const FunctionNode& function = *static_cast<FunctionNode*>(entry.node);
          addresses_.add_code(function);
          entries_.write_function(function);
          break;
        }
        case Entry::Kind::VARIABLE:
          entries_.write_variable(*static_cast<VariableNode*>(entry.node));
          break;
      }
    }
    if (children) info_.end_children();
    if (has_code) {
      const std::vector<Range> code = addresses_.take_code();
      info_.fill_in(ranges_at, addresses_.range_list(code));
      info_.end_unit(unit);
      addresses_.add_aranges(unit.offset, code);
    } else {
      info_.end_unit(unit);
    }
  }

  Model& model_;
  // Declared first: the string table of info_ keeps views of the names made here.
  std::deque<std::string> generated_names_;
  InfoWriter info_;
  AddressTables addresses_;
  EntryWriter entries_;
};

}  // namespace

std::optional<uint64_t> write_debug_file(Model& model, Output& out) {
  for (UnitNode& unit : model.units) {
    for (TypeNode& type : unit.types) type.die_offset = 0;
  }
  const ElfTarget target{model.machine, model.is_64, model.big_endian};
  const uint64_t info_start = elf_header_size(target);
  Encoder encoder(model, out, info_start);
  if (!encoder.run()) return std::nullopt;

  // .debug_info is in place; the other sections follow it.
  std::vector<PlacedSection> placed;
  uint64_t end = info_start + encoder.info_size();
  for (const auto& [name, bytes] : encoder.sections()) {
    if (bytes == nullptr) {
      placed.push_back({name, info_start, encoder.info_size()});
      continue;
    }
    const uint64_t size = bytes->size();
    if (!out.write_owned(end, bytes->release())) return std::nullopt;
    placed.push_back({name, end, size});
    end += size;
  }
  // The binary's build ID, which names the binary this file describes; a note
  // starts on a 4-byte boundary. It is the first section of the table: gdb
  // relocates every address of a separate debug file by the offset of its first
  // section when it has no .text, and this one is loaded where the binary's is.
  if (!model.build_id.empty()) {
    const std::vector<uint8_t> note = build_id_note(target, model.build_id);
    const uint8_t zeros[4] = {};
    const uint64_t padding = (4 - end % 4) % 4;
    if (!out.write_at(end, zeros, padding) ||
        !out.write_at(end + padding, note.data(), note.size())) {
      return std::nullopt;
    }
    end += padding;
    placed.insert(placed.begin(),
                  PlacedSection{kBuildIdSection, end, note.size(), true, model.build_id_address});
    end += note.size();
  }
  const ElfTrailer trailer = elf_trailer(target, placed, end);
  const uint64_t total = end + trailer.bytes.size();
  if (!model.is_64 && total > kMax32) {
    QUOR::detail::log_error("DWARF editor: {:#x} bytes do not fit a 32-bit ELF file", total);
    return std::nullopt;
  }
  const std::vector<uint8_t> header = elf_header(target, trailer);
  if (!out.write_at(end, trailer.bytes.data(), trailer.bytes.size()) ||
      !out.write_at(0, header.data(), header.size())) {
    return std::nullopt;
  }
  return total;
}

}  // namespace QUOR::dwarf::detail
