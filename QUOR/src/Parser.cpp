#include "QUOR/Parser.hpp"

#include "QUOR/ELF/Parser.hpp"
#include "QUOR/ELF/utils.hpp"

namespace QUOR {

std::unique_ptr<Binary> Parser::parse(const std::string& path) {
  if (ELF::is_elf(path)) return ELF::Parser::parse(path);
  return nullptr;
}

}  // namespace QUOR
