#include "QUOR/ELF/Parser.hpp"

#include "QUOR/ELF/utils.hpp"

namespace QUOR::ELF {

// Placeholder until the ELF reader lands.
std::unique_ptr<Binary> Parser::parse(const std::string&, const ParserConfig&) { return nullptr; }

bool is_elf(const std::string&) { return false; }

}  // namespace QUOR::ELF
