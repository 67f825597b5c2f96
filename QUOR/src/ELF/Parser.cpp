#include "QUOR/ELF/Parser.hpp"

#include <exception>
#include <new>

#include "ELF/stages.hpp"
#include "QUOR/ELF/utils.hpp"
#include "common/file.hpp"
#include "common/log.hpp"
#include "common/parse_file.hpp"
#include "common/source.hpp"

namespace QUOR::ELF {

std::unique_ptr<Binary> Parser::parse(const std::string& path, const ParserConfig& config) {
  return QUOR::detail::parse_file(
      "ELF", path, [&](const QUOR::detail::Source& input) { return parse_source(input, config); });
}

std::unique_ptr<Binary> Parser::parse(const std::vector<uint8_t>& data,
                                      const ParserConfig& config) {
  // Exceptions from the stages stop here, so callers see a failure as a null result.
  try {
    return parse_source(QUOR::detail::Source(data.data(), data.size()), config);
  } catch (const std::exception& e) {
    QUOR::detail::log_error("parsing an ELF image failed: {}", e.what());
  } catch (...) {
    QUOR::detail::log_error("parsing an ELF image failed");
  }
  return nullptr;
}

std::unique_ptr<Binary> Parser::parse_source(const QUOR::detail::Source& input,
                                             const ParserConfig& config) {
  auto header = detail::read_header(input);
  if (!header) return nullptr;

  detail::FileView file;
  file.source = &input;
  file.endian = header->data_encoding() == ELF_DATA::MSB ? QUOR::detail::Endian::big
                                                         : QUOR::detail::Endian::little;
  file.is64 = header->elf_class() == ELF_CLASS::ELF64;
  file.machine = static_cast<uint16_t>(header->machine_type());

  std::unique_ptr<Binary> binary(new Binary(*header));
  const auto counts = detail::resolve_counts(file, *header);
  binary->segments_ = detail::read_segments(file, *header, counts.segments);
  binary->imagebase_ = Binary::lowest_load_address(binary->segments_);
  binary->sections_ = detail::read_sections(file, *header, counts);
  binary->build_id_ = detail::read_build_id(file, binary->segments_, binary->sections_);
  if (config.parse_dynamic_entries || config.parse_relocations) {
    binary->dynamic_entries_ = detail::read_dynamic(file, binary->segments_, binary->sections_);
  }
  if (config.parse_relocations) {
    binary->relocations_ =
        binary->sections_.empty()
            ? detail::read_dynamic_relocations(file, binary->segments_, binary->dynamic_entries_)
            : detail::read_section_relocations(file, binary->sections_);
  }
  if (!config.parse_dynamic_entries) binary->dynamic_entries_ = {};
  return binary;
}

bool is_elf(const std::vector<uint8_t>& data) {
  // The size test comes first, so the indexing that follows stays in bounds.
  return data.size() >= 6 && data[0] == 0x7f && data[1] == 'E' && data[2] == 'L' &&
         data[3] == 'F' && (data[4] == 1 || data[4] == 2) && (data[5] == 1 || data[5] == 2);
}

bool is_elf(const std::string& path) {
  try {
    const auto prefix = QUOR::detail::read_file_prefix(path, 6);
    return prefix && is_elf(*prefix);
  } catch (...) {
    return false;
  }
}

}  // namespace QUOR::ELF
