// ARM64 .xdata records: a header word (and a second one in the extended form), the
// epilog scopes, the unwind codes, then the exception handler's RVA when X is set.
#include "PE/parsers.hpp"
#include "common/log.hpp"

namespace QUOR::PE::detail {

namespace {
constexpr uint32_t bits(uint32_t word, unsigned low, unsigned count) {
  return (word >> low) & ((1u << count) - 1);
}
}  // namespace

using unwind_aarch64::UnpackedFunction;

std::optional<UnpackedFunction::xdata_t> decode_xdata(
    const Reader& file, uint64_t offset, DecodeBudget& budget, std::vector<uint8_t>& codes,
    std::vector<UnpackedFunction::epilog_scope_t>& scopes) {
  auto header = file.read<uint32_t>(offset);
  if (!header) return std::nullopt;
  UnpackedFunction::xdata_t x;
  x.function_length = bits(*header, 0, 18) * 4;
  x.version = static_cast<uint8_t>(bits(*header, 18, 2));
  x.X = bits(*header, 20, 1) != 0;
  x.E = bits(*header, 21, 1) != 0;
  x.epilog_count = static_cast<uint16_t>(bits(*header, 22, 5));
  x.code_words = static_cast<uint8_t>(bits(*header, 27, 5));
  uint64_t at = offset + 4;
  if (x.epilog_count == 0 && x.code_words == 0) {
    auto second = file.read<uint32_t>(at);
    if (!second) return std::nullopt;
    x.is_extended = true;
    x.epilog_count = static_cast<uint16_t>(bits(*second, 0, 16));
    x.code_words = static_cast<uint8_t>(bits(*second, 16, 8));
    at += 4;
  }

  // With E set, the count is the start index of the single epilog's codes.
  const uint64_t nb_scopes = x.E ? 0 : x.epilog_count;
  const uint64_t scopes_size = nb_scopes * 4;
  const uint64_t codes_size = uint64_t{x.code_words} * 4;
  const uint64_t handler_size = x.X ? 4 : 0;
  if (!file.contains(at, scopes_size + codes_size + handler_size)) return std::nullopt;
  if (!budget.take(kRecordCost<UnpackedFunction::xdata_t> +
                   nb_scopes * sizeof(UnpackedFunction::epilog_scope_t) + codes_size)) {
    QUOR::detail::log_debug("PE: .xdata at 0x{:x} left out: unwind data exceeds the file", offset);
    return std::nullopt;
  }

  x.epilog_scopes_offset = at;
  for (uint64_t i = 0; i < nb_scopes; ++i) {
    const uint32_t scope = *file.read<uint32_t>(at + 4 * i);
    scopes.push_back({bits(scope, 0, 18) * 4, static_cast<uint8_t>(bits(scope, 18, 4)),
                      static_cast<uint16_t>(bits(scope, 22, 10))});
  }
  at += scopes_size;
  x.unwind_code_offset = at;
  codes.resize(codes.size() + codes_size);
  file.read_bytes(at, codes.data() + codes.size() - codes_size, codes_size);
  at += codes_size;
  if (x.X) {
    x.exception_handler_offset = at;
    x.exception_handler = *file.read<uint32_t>(at);
  }
  return x;
}

}  // namespace QUOR::PE::detail
