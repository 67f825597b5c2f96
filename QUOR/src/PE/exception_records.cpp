#include "PE/exception_records.hpp"

namespace QUOR::PE::detail {

void Records::finish() {
  size_t codes_at = 0, scopes_at = 0;
  blocks_.x64_unwind.for_each([&](RuntimeFunctionX64::unwind_info_t& info) {
    const size_t codes = size_t{info.count_opcodes} * 2;
    info.raw_opcodes = span<uint8_t>(blocks_.unwind_codes.data() + codes_at, codes);
    codes_at += codes;
  });
  blocks_.arm64_xdata.for_each([&](unwind_aarch64::UnpackedFunction::xdata_t& x) {
    const size_t codes = size_t{x.code_words} * 4, scopes = x.E ? 0 : x.epilog_count;
    x.epilog_scopes = span<unwind_aarch64::UnpackedFunction::epilog_scope_t>(
        blocks_.epilog_scopes.data() + scopes_at, scopes);
    x.unwind_code = span<uint8_t>(blocks_.unwind_codes.data() + codes_at, codes);
    codes_at += codes;
    scopes_at += scopes;
  });
}

}  // namespace QUOR::PE::detail
