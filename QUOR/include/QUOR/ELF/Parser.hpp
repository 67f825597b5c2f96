#pragma once
#include <memory>
#include <string>

#include "QUOR/ELF/Binary.hpp"

namespace QUOR::ELF {

struct ParserConfig {
  bool parse_relocations = true;

  static ParserConfig all() { return ParserConfig{}; }
};

class Parser {
 public:
  /// The parsed file, or an empty pointer when it is not a well-formed ELF file.
  static std::unique_ptr<Binary> parse(const std::string& path,
                                       const ParserConfig& config = ParserConfig::all());
};

}  // namespace QUOR::ELF
