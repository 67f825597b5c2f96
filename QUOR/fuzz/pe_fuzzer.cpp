// libFuzzer target for the PE parser. Each input is parsed twice: as a whole file, and
// as the body of a fixed, valid set of headers whose machine, form and data
// directories the input's first bytes choose, so that the fuzzer spends its time in
// the load configuration, CHPE metadata and exception tables rather than in finding
// the signatures.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QUOR/PE.hpp"
#include "QUOR/logging.hpp"
#include "time_limit.hpp"

namespace {

void put(std::vector<uint8_t>& b, size_t at, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t take32(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  const size_t n = size < 4 ? size : 4;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

std::vector<uint8_t> with_headers(const uint8_t* data, size_t size) {
  constexpr uint16_t machines[] = {0x8664, 0xaa64, 0xa641, 0x14c};
  const uint32_t choice = take32(data, size);
  const uint16_t machine = machines[choice & 3];
  const bool pe32_plus = machine != 0x14c;
  const size_t dirs = 0x58 + (pe32_plus ? 112 : 96);
  std::vector<uint8_t> out(0x200, 0);
  put(out, 0, 0x5a4d, 2);
  put(out, 0x3c, 0x40, 4);
  put(out, 0x40, 0x4550, 4);
  put(out, 0x44, machine, 2);
  put(out, 0x46, 1, 2);
  put(out, 0x54, dirs - 0x58 + 16 * 8, 2);
  put(out, 0x58, pe32_plus ? 0x20b : 0x10b, 2);
  put(out, 0x58 + (pe32_plus ? 24 : 28), 0x10000000, pe32_plus ? 8 : 4);
  put(out, 0x58 + 60, 0x200, 4);
  put(out, dirs - 4, 16, 4);
  // Directories 3 and 10 from the input, relative to the section.
  for (size_t index : {3, 10}) {
    put(out, dirs + 8 * index, 0x1000 + (take32(data, size) & 0xffff), 4);
    put(out, dirs + 8 * index + 4, take32(data, size) & 0xffff, 4);
  }
  const size_t section = dirs + 16 * 8;
  put(out, section + 8, size, 4);
  put(out, section + 12, 0x1000, 4);
  put(out, section + 16, size, 4);
  put(out, section + 20, 0x200, 4);
  out.insert(out.end(), data, data + size);
  return out;
}

size_t walk(QUOR::PE::Binary& binary) {
  size_t seen = binary.imagebase();
  for (auto& section : binary.sections()) seen += section.name().size();
  if (auto* lc = binary.load_configuration()) {
    seen += lc->size() + lc->guard_flags().value_or(0);
    if (auto* ci = lc->code_integrity()) seen += ci->flags();
    if (auto* chpe = lc->chpe_metadata()) seen += chpe->version();
  }
  for (auto& entry : binary.exceptions()) {
    seen += entry.rva();
    if (auto* unpacked =
            QUOR::PE::exception_cast<QUOR::PE::unwind_aarch64::UnpackedFunction>(&entry)) {
      for (uint8_t byte : unpacked->unwind_code()) seen += byte;
      seen += unpacked->epilog_scopes().size();
    } else if (auto* x64 = QUOR::PE::exception_cast<QUOR::PE::RuntimeFunctionX64>(&entry)) {
      if (auto* info = x64->unwind_info()) seen += info->raw_opcodes.size();
    }
  }
  seen += binary.offset_to_virtual_address(0x210).has_value();
  return seen;
}

}  // namespace

namespace {

// One input, timed by run_timed below.
int fuzz_one(const uint8_t* data, size_t size) {
  // The library's warnings about bad input would cost more than the work itself.
  static const bool quiet = (QUOR::logging::set_level(QUOR::logging::OFF), true);
  (void)quiet;
  const std::vector<uint8_t> raw(data, data + size);
  if (auto binary = QUOR::PE::Parser::parse(raw)) walk(*binary);
  if (auto binary = QUOR::PE::Parser::parse(with_headers(data, size))) walk(*binary);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quor_fuzz::run_timed([data, size] { fuzz_one(data, size); });
}
