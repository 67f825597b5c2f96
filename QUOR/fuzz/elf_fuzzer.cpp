// Feeds arbitrary bytes to the ELF parser and touches everything it built; any
// crash, leak, hang or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "QUOR/ELF.hpp"
#include "QUOR/logging.hpp"
#include "time_limit.hpp"

namespace {

// One input, timed by run_timed below.
int fuzz_one(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QUOR::logging::set_level(QUOR::logging::OFF);
    return true;
  }();
  (void)quiet;
  const std::vector<uint8_t> bytes(data, data + size);
  auto binary = QUOR::ELF::Parser::parse(bytes, QUOR::ELF::ParserConfig::all());
  if (!binary) return 0;
  volatile uint64_t sink = binary->imagebase() + static_cast<uint64_t>(binary->architecture()) +
                           binary->is_64bit() + static_cast<uint64_t>(binary->endianness());
  for (const auto& segment : binary->segments()) sink = sink + segment.virtual_address();
  for (const auto& section : binary->sections()) sink = sink + section.name().size();
  for (const auto& entry : binary->dynamic_entries()) sink = sink + entry.value();
  for (const auto& relocation : binary->relocations()) {
    sink = sink + relocation.address() + relocation.size() + relocation.type();
  }
  for (uint64_t offset : {uint64_t{0}, uint64_t{size / 2}, uint64_t{size}}) {
    auto address = binary->offset_to_virtual_address(offset, offset & 1 ? 0x1000 : 0);
    if (address) sink = sink + *address;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quor_fuzz::run_timed([data, size] { fuzz_one(data, size); });
}
