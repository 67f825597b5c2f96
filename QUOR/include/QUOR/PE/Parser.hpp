#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QUOR/PE/Binary.hpp"

namespace QUOR::detail {
class Source;
}

namespace QUOR::PE {

/// What the parser reads beyond the headers, section table and data directories.
struct ParserConfig {
  bool parse_load_config = true;
  /// The code-integrity record inside the load configuration.
  bool parse_code_integrity = true;
  /// The CHPE metadata that the load configuration points to.
  bool parse_chpe_metadata = true;
  /// The exception table (directory 3).
  bool parse_exceptions = true;
  /// The .xdata records of unpacked ARM64 entries.
  bool parse_arm64_xdata = true;
  /// The UNWIND_INFO records of x86-64 entries.
  bool parse_x64_unwind_info = true;
  /// Long section names ("/4") through the COFF string table.
  bool resolve_long_section_names = true;

  static ParserConfig all() { return ParserConfig{}; }
};

class Parser {
 public:
  /// The parsed image, or an empty pointer when the file cannot be read or is not a
  /// well-formed PE image. Never throws.
  static std::unique_ptr<Binary> parse(const std::string& path,
                                       const ParserConfig& config = ParserConfig::all());
  static std::unique_ptr<Binary> parse(const std::vector<uint8_t>& data,
                                       const ParserConfig& config = ParserConfig::all());
  /// The same, from any input (what the two above call): only the ranges the parsed
  /// structures live in are read.
  static std::unique_ptr<Binary> parse_source(const QUOR::detail::Source& input,
                                              const ParserConfig& config);
};

}  // namespace QUOR::PE
