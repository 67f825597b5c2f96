#pragma once
#include <memory>
#include <string>

#include "QUOR/Binary.hpp"

namespace QUOR {

/// The format-independent parser: detects ELF, PE and Mach-O. For a fat Mach-O
/// file it yields the first slice that parses.
class Parser {
 public:
  static std::unique_ptr<Binary> parse(const std::string& path);
};

}  // namespace QUOR
