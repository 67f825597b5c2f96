/*
 * Tries the ELF, Mach-O and PE tests in that order and hands the path to the first match, whose
 * result stands without fallback; null when none matches.
 */
#include "QUOR/Parser.hpp"

#include "QUOR/ELF/Parser.hpp"
#include "QUOR/ELF/utils.hpp"
#include "QUOR/MachO/Parser.hpp"
#include "QUOR/MachO/utils.hpp"
#include "QUOR/PE/Parser.hpp"
#include "QUOR/PE/utils.hpp"

namespace QUOR {

std::unique_ptr<Binary> Parser::parse(const std::string& path) {
  if (ELF::is_elf(path)) return ELF::Parser::parse(path);
  if (MachO::is_macho(path)) return MachO::Parser::parse_first(path);
  if (PE::is_pe(path)) return PE::Parser::parse(path, PE::ParserConfig::all());
  return nullptr;
}

}  // namespace QUOR
