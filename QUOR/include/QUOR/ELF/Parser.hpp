#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QUOR/ELF/Binary.hpp"

namespace QUOR::detail {
class Source;
}

namespace QUOR::ELF {

struct ParserConfig {
  bool parse_relocations = true;
  bool parse_dynamic_entries = true;

  /// Every optional part of the file.
  static ParserConfig all() { return ParserConfig{}; }
};

class Parser {
 public:
  /// The parsed file, or an empty pointer when it is not a well-formed ELF file.
  /// Tables that do not fit in the file are left out (and logged); the header must.
  static std::unique_ptr<Binary> parse(const std::string& path,
                                       const ParserConfig& config = ParserConfig::all());
  /// The same, from the file's bytes.
  static std::unique_ptr<Binary> parse(const std::vector<uint8_t>& data,
                                       const ParserConfig& config = ParserConfig::all());

  /// The same, from any input (what the two above call): only the ranges the parsed
  /// structures live in are read.
  static std::unique_ptr<Binary> parse_source(const QUOR::detail::Source& input,
                                              const ParserConfig& config);
};

}  // namespace QUOR::ELF
