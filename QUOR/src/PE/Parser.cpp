// The entry of the PE parser: DOS and COFF headers, the optional header, the data
// directories and the section table; then the parts that parsers.hpp declares.
#include "QUOR/PE/Parser.hpp"

#include <algorithm>
#include <exception>
#include <new>

#include "PE/layout.hpp"
#include "PE/parsers.hpp"
#include "QUOR/PE/utils.hpp"
#include "common/file_reader.hpp"
#include "common/log.hpp"
#include "common/parse_file.hpp"
#include "common/reader.hpp"
#include "common/source.hpp"

namespace QUOR::PE {
namespace {

using QUOR::detail::Reader;

/// Where the headers are, once the signatures have been checked.
struct HeaderLocation {
  uint64_t pe_header;  // the PE signature
  PE_TYPE type;
};

std::optional<HeaderLocation> locate_headers(const Reader& file) {
  if (file.read<uint16_t>(0) != layout::DOS_MAGIC) return std::nullopt;
  auto lfanew = file.read<uint32_t>(layout::E_LFANEW);
  if (!lfanew) return std::nullopt;
  if (file.read<uint32_t>(*lfanew) != layout::PE_SIGNATURE) return std::nullopt;
  auto magic = file.read<uint16_t>(uint64_t{*lfanew} + layout::OPTIONAL_HEADER + layout::OPT_MAGIC);
  if (!magic) return std::nullopt;
  if (*magic == static_cast<uint16_t>(PE_TYPE::PE32)) return HeaderLocation{*lfanew, PE_TYPE::PE32};
  if (*magic == static_cast<uint16_t>(PE_TYPE::PE32_PLUS)) {
    return HeaderLocation{*lfanew, PE_TYPE::PE32_PLUS};
  }
  return std::nullopt;
}

/// How much of the file's start is read with the headers: enough for the DOS stub,
/// the headers and the section table of nearly every image.
constexpr uint64_t kHeadWindow = 4 * 1024;

/// How much of the COFF string table is read at once for the long section names.
constexpr uint64_t kNamesWindow = 4 * 1024;

/// The longest long section name read from the COFF string table.
constexpr uint64_t kMaxLongName = 4096;

/// A "/123" name: the decimal offset of the real name in the COFF string table.
std::optional<uint64_t> long_name_offset(const std::string& name) {
  if (name.size() < 2 || name[0] != '/') return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(name[i] - '0');  // at most 7 digits
  }
  return value;
}

/// The data-directory table: NumberOfRvaAndSizes alone says how far it goes (up to
/// its 16 entries), as long as the file holds the entries.
std::vector<DataDirectory> read_data_directories(const Reader& file, uint64_t table,
                                                 uint32_t declared) {
  std::vector<DataDirectory> out;
  for (uint32_t i = 0; i < std::min(declared, DataDirectory::MAX_ENTRIES); ++i) {
    const uint64_t at = table + i * layout::DATA_DIRECTORY_SIZE;
    auto rva = file.read<uint32_t>(at);
    auto size = file.read<uint32_t>(at + 4);
    if (!rva || !size) {
      QUOR::detail::log_debug("PE: data directory {} at 0x{:x} past the end of the file", i, at);
      break;
    }
    out.emplace_back(static_cast<DataDirectory::TYPES>(i), *rva, *size);
  }
  return out;
}

/// The section table, as much of it as the file holds. Long names are looked up in
/// the COFF string table at `string_table`, read through `names`, when it is given.
Binary::sections_t read_sections(const Reader& file, uint64_t table, uint16_t declared,
                                 std::optional<uint64_t> string_table, const Reader& names) {
  const uint64_t room = table < file.size() ? file.size() - table : 0;
  const uint64_t count = QUOR::detail::cap_count(declared, room, layout::SECTION_HEADER_SIZE);
  if (count < declared) {
    QUOR::detail::log_error("PE: section table at 0x{:x} holds {} of {} sections", table, count,
                            declared);
  }
  // Many headers may name one long string: the long names together may not take
  // more than twice the file, so that hostile tables cannot multiply it.
  uint64_t name_budget = 2 * file.size();
  Binary::sections_t out;
  out.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = table + i * layout::SECTION_HEADER_SIZE;
    char raw_name[layout::SECTION_NAME_SIZE + 1] = {};
    file.read_bytes(at, raw_name, layout::SECTION_NAME_SIZE);
    std::string name(raw_name);
    if (auto name_at = long_name_offset(name); name_at && string_table && name_budget > 0) {
      if (auto full = names.read_cstring(*string_table + *name_at,
                                         std::min<uint64_t>(name_budget, kMaxLongName))) {
        name = *full;
        name_budget -= std::min<uint64_t>(name_budget, name.size() + 1);
        if (name_budget == 0) {
          QUOR::detail::log_debug(
              "PE: section names exceed twice the file's size; the rest keep their short names");
        }
      }
    }
    auto field = [&](uint64_t offset) { return file.read<uint32_t>(at + offset).value_or(0); };
    out.emplace_back(
        std::move(name), field(layout::SECTION_VIRTUAL_ADDRESS),
        field(layout::SECTION_VIRTUAL_SIZE), field(layout::SECTION_POINTER_TO_RAW_DATA),
        field(layout::SECTION_SIZE_OF_RAW_DATA), field(layout::SECTION_CHARACTERISTICS));
  }
  return out;
}

}  // namespace

std::unique_ptr<Binary> Parser::parse(const std::string& path, const ParserConfig& config) {
  return QUOR::detail::parse_file(
      "PE", path, [&](const QUOR::detail::Source& input) { return parse_source(input, config); });
}

std::unique_ptr<Binary> Parser::parse(const std::vector<uint8_t>& data,
                                      const ParserConfig& config) {
  return parse_source(QUOR::detail::Source(data.data(), data.size()), config);
}

std::unique_ptr<Binary> Parser::parse_source(const QUOR::detail::Source& input,
                                             const ParserConfig& config) try {
  // The headers and the section table are read at once; what lies further (long
  // names, the load configuration) is read where it is, and the exception table a
  // window at a time.
  const auto head = input.read(0, std::min<uint64_t>(input.size(), kHeadWindow));
  if (!head) return nullptr;
  const Reader file = Reader::paged(input, input.size(), head->bytes());
  auto where = locate_headers(file);
  if (!where) return nullptr;
  const uint64_t coff = where->pe_header + layout::COFF_HEADER;
  const uint64_t opt = where->pe_header + layout::OPTIONAL_HEADER;
  const auto& form = where->type == PE_TYPE::PE32_PLUS ? layout::PE32_PLUS_FORM : layout::PE32_FORM;

  auto machine = file.read<uint16_t>(coff + layout::COFF_MACHINE);
  auto nb_sections = file.read<uint16_t>(coff + layout::COFF_NUMBER_OF_SECTIONS);
  auto symbols = file.read<uint32_t>(coff + layout::COFF_POINTER_TO_SYMBOL_TABLE);
  auto nb_symbols = file.read<uint32_t>(coff + layout::COFF_NUMBER_OF_SYMBOLS);
  auto sizeof_opt = file.read<uint16_t>(coff + layout::COFF_SIZE_OF_OPTIONAL_HEADER);
  auto entrypoint = file.read<uint32_t>(opt + layout::OPT_ADDRESS_OF_ENTRY_POINT);
  auto imagebase = file.read_word(opt + form.image_base, form.image_base_width);
  auto sizeof_headers = file.read<uint32_t>(opt + layout::OPT_SIZE_OF_HEADERS);
  auto nb_rva = file.read<uint32_t>(opt + form.number_of_rva_and_sizes);
  if (!machine || !nb_sections || !symbols || !nb_symbols || !sizeof_opt || !entrypoint ||
      !imagebase || !sizeof_headers || !nb_rva) {
    QUOR::detail::log_error("PE: optional header truncated at 0x{:x}", opt);
    return nullptr;
  }

  std::unique_ptr<Binary> binary(new Binary());
  binary->type_ = where->type;
  binary->machine_ = *machine;
  binary->imagebase_ = *imagebase;
  binary->entrypoint_ = *entrypoint;
  binary->sizeof_headers_ = *sizeof_headers;
  binary->numberof_rva_and_sizes_ = *nb_rva;

  binary->data_directories_ = read_data_directories(file, opt + form.data_directories, *nb_rva);
  const uint64_t string_table =
      uint64_t{*symbols} + uint64_t{*nb_symbols} * layout::COFF_SYMBOL_SIZE;
  const bool long_names = *symbols != 0 && config.resolve_long_section_names;
  // Section names come first in the string table: its start is read at once.
  std::optional<QUOR::detail::Window> names_window;
  std::optional<Reader> names;
  if (long_names && string_table < input.size()) {
    names_window =
        input.read(string_table, std::min<uint64_t>(input.size() - string_table, kNamesWindow));
    if (names_window) names = Reader::paged(input, input.size(), names_window->bytes());
  }
  binary->sections_ = read_sections(
      file, opt + *sizeof_opt, *nb_sections,
      long_names ? std::optional<uint64_t>(string_table) : std::nullopt, names ? *names : file);
  binary->index_sections();

  if (config.parse_load_config) {
    binary->load_configuration_ = detail::LoadConfigurationParser::parse(file, *binary, config);
  }
  if (config.parse_exceptions) {
    binary->exceptions_ =
        detail::parse_exceptions(input, file, *binary, config, binary->exception_blocks_);
  }
  return binary;
} catch (const std::exception& e) {
  QUOR::detail::log_error("PE: image not parsed: {}", e.what());
  return nullptr;
} catch (...) {
  return nullptr;
}

bool is_pe(const std::vector<uint8_t>& data) {
  return locate_headers(QUOR::detail::Reader(data.data(), data.size())).has_value();
}

bool is_pe(const std::string& path) try {
  // Only the bytes the test needs: the DOS header, then the PE signature and the
  // optional header's magic where e_lfanew says, which may be far into the file.
  const auto file = QUOR::detail::FileReader::open(path);
  if (!file) return false;
  const QUOR::detail::Source input(*file);
  const auto dos = input.read(0, std::min<uint64_t>(input.size(), layout::DOS_HEADER_SIZE));
  if (!dos) return false;
  return locate_headers(Reader::paged(input, input.size(), dos->bytes())).has_value();
} catch (...) {
  return false;
}

}  // namespace QUOR::PE
