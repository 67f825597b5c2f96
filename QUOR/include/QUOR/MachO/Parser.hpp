#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QUOR/MachO/FatBinary.hpp"

namespace QUOR::detail {
class Source;
}

namespace QUOR::MachO {

struct ParserConfig {
  /// Read the section headers of every segment.
  bool parse_sections = true;

  /// Everything this parser can read.
  static ParserConfig deep() { return ParserConfig{}; }
  /// The header, the load-command table and the segments only.
  static ParserConfig quick() {
    ParserConfig config;
    config.parse_sections = false;
    return config;
  }
};

class Parser {
 public:
  /// The images of a thin or fat Mach-O file. A slice that does not parse is left out;
  /// empty when the file is not Mach-O or none of its slices parse.
  static std::unique_ptr<FatBinary> parse(const std::string& path,
                                          const ParserConfig& config = ParserConfig::deep());
  /// The same, from the bytes of a whole file.
  static std::unique_ptr<FatBinary> parse(const std::vector<uint8_t>& data,
                                          const ParserConfig& config = ParserConfig::deep());

  /// The same, from any input (what the two above call): only the headers and load
  /// commands of the slices are read.
  static std::unique_ptr<FatBinary> parse_source(const QUOR::detail::Source& input,
                                                 const ParserConfig& config);

  /// The first slice of the file that parses (the image itself for a thin file), or
  /// null; what the format-independent parser yields for a Mach-O file. The slices
  /// after it are not read.
  static std::unique_ptr<Binary> parse_first(const std::string& path,
                                             const ParserConfig& config = ParserConfig::deep());
};

}  // namespace QUOR::MachO
