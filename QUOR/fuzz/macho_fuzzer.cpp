// libFuzzer target for the Mach-O parser. Each input is parsed as it is, then once
// more as the load commands of a well-formed thin header and inside a fat wrapper,
// so that mutations reach the load-command and slice code without a seed corpus.
// Run longer by hand: bin/quor_macho_fuzzer -max_total_time=600
#include <cstddef>
#include <cstdint>
#include <vector>

#include "QUOR/MachO.hpp"
#include "QUOR/logging.hpp"
#include "time_limit.hpp"

namespace {

void walk(const std::vector<uint8_t>& bytes) {
  (void)QUOR::MachO::is_fat(bytes);
  for (const auto& config :
       {QUOR::MachO::ParserConfig::deep(), QUOR::MachO::ParserConfig::quick()}) {
    auto fat = QUOR::MachO::Parser::parse(bytes, config);
    if (!fat) continue;
    for (QUOR::MachO::Binary& binary : fat->binaries()) {
      const auto& header = binary.header();
      (void)QUOR::MachO::to_string(header.cpu_type());
      (void)QUOR::MachO::to_string(header.file_type());
      (void)binary.architecture();
      const uint64_t base = binary.imagebase();
      for (QUOR::MachO::LoadCommand& command : binary.commands()) (void)command.size();
      for (const auto* segment : binary.segments()) {
        for (const auto& section : segment->sections()) (void)section.name.size();
        (void)binary.offset_to_virtual_address(segment->file_offset(), base + 0x1000);
      }
      (void)binary.offset_to_virtual_address(bytes.size() / 2);
    }
  }
}

void put32(std::vector<uint8_t>& out, uint32_t value, bool big) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (big ? 24 - 8 * i : 8 * i)));
  }
}

// A thin header (magic picked by the first byte) whose load commands are the rest
// of the input.
std::vector<uint8_t> thin_around(const uint8_t* data, size_t size) {
  static const uint32_t magics[] = {0xFEEDFACE, 0xFEEDFACF};
  const bool wide = data[0] & 1, big = data[0] & 2;
  std::vector<uint8_t> out;
  put32(out, magics[wide], big);
  put32(out, wide ? 0x0100000C : 12, big);  // ARM64 / ARM
  put32(out, 0, big);
  put32(out, 2, big);                                // EXECUTE
  put32(out, size > 1 ? data[1] : 0, big);           // ncmds
  put32(out, static_cast<uint32_t>(size - 1), big);  // sizeofcmds
  put32(out, 0, big);
  if (wide) put32(out, 0, big);
  out.insert(out.end(), data + 1, data + size);
  return out;
}

// The image as the only slice of a fat file, 32- or 64-bit by the first byte.
std::vector<uint8_t> fat_around(const std::vector<uint8_t>& image, bool wide) {
  std::vector<uint8_t> out;
  put32(out, wide ? 0xCAFEBABF : 0xCAFEBABE, true);
  put32(out, 1, true);
  const uint32_t offset = 64;
  put32(out, 0x0100000C, true);
  put32(out, 0, true);
  if (wide) put32(out, 0, true);
  put32(out, offset, true);
  if (wide) put32(out, 0, true);
  put32(out, static_cast<uint32_t>(image.size()), true);
  put32(out, 0, true);
  if (wide) put32(out, 0, true);
  out.resize(offset);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

namespace {

// One input, timed by run_timed below.
int fuzz_one(const uint8_t* data, size_t size) {
  static const bool quiet = (QUOR::logging::set_level(QUOR::logging::OFF), true);
  (void)quiet;
  walk(std::vector<uint8_t>(data, data + size));
  if (size == 0) return 0;
  auto thin = thin_around(data, size);
  walk(thin);
  walk(fat_around(thin, data[0] & 4));
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quor_fuzz::run_timed([data, size] { fuzz_one(data, size); });
}
