// ARM64 .xdata records: a header word (and a second one in the extended form), the
// epilog scopes, the unwind codes, then the exception handler's RVA when X is set.
#include "PE/parsers.hpp"
#include "common/append_bytes.hpp"
#include "common/log.hpp"

namespace QUOR::PE::detail {

namespace {
constexpr uint32_t bits(uint32_t word, unsigned low, unsigned count) {
  return (word >> low) & ((1u << count) - 1);
}
}  // namespace

using unwind_aarch64::UnpackedFunction;

bool decode_xdata(const Reader& file, uint64_t offset, DecodeBudget& budget,
                  std::vector<uint8_t>& codes,
                  std::vector<UnpackedFunction::epilog_scope_t>& scopes,
                  UnpackedFunction::xdata_t& x) {
  auto header = file.read<uint32_t>(offset);
  if (!header) return false;
  // Decoded into locals first, and the record written once.
  uint32_t epilogs = bits(*header, 22, 5);
  uint32_t words = bits(*header, 27, 5);
  const bool extended = epilogs == 0 && words == 0;
  uint64_t at = offset + 4;
  if (extended) {
    auto second = file.read<uint32_t>(at);
    if (!second) return false;
    epilogs = bits(*second, 0, 16);
    words = bits(*second, 16, 8);
    at += 4;
  }
  const bool X = bits(*header, 20, 1) != 0;
  const bool E = bits(*header, 21, 1) != 0;

  // With E set, the count is the start index of the single epilog's codes.
  const uint64_t nb_scopes = E ? 0 : epilogs;
  const uint64_t scopes_size = nb_scopes * 4;
  const uint64_t codes_size = uint64_t{words} * 4;
  const uint64_t handler_size = X ? 4 : 0;
  const uint64_t parts_size = scopes_size + codes_size + handler_size;
  if (!file.contains(at, parts_size)) return false;
  if (!budget.take(kRecordCost<UnpackedFunction::xdata_t> +
                   nb_scopes * sizeof(UnpackedFunction::epilog_scope_t) + codes_size)) {
    QUOR::detail::log_debug("PE: .xdata at 0x{:x} left out: unwind data exceeds the file", offset);
    return false;
  }

  // The parts through a view of just their bytes when these are in memory (nearly
  // always: the record lies in its section's window), else through the file.
  const auto in_memory = file.slice(at, parts_size);
  const Reader parts = in_memory ? in_memory->rebased(at) : file;
  x.function_length = bits(*header, 0, 18) * 4;
  x.version = static_cast<uint8_t>(bits(*header, 18, 2));
  x.X = X;
  x.E = E;
  x.is_extended = extended;
  x.epilog_count = static_cast<uint16_t>(epilogs);
  x.code_words = static_cast<uint8_t>(words);
  x.epilog_scopes_offset = at;
  for (uint64_t i = 0; i < nb_scopes; ++i) {
    const uint32_t scope = *parts.read<uint32_t>(at + 4 * i);
    scopes.push_back({bits(scope, 0, 18) * 4, static_cast<uint8_t>(bits(scope, 18, 4)),
                      static_cast<uint16_t>(bits(scope, 22, 10))});
  }
  at += scopes_size;
  x.unwind_code_offset = at;
  QUOR::detail::append_bytes(parts, at, codes_size, codes);
  at += codes_size;
  if (X) {
    x.exception_handler_offset = at;
    x.exception_handler = *parts.read<uint32_t>(at);
  }
  return true;
}

}  // namespace QUOR::PE::detail
