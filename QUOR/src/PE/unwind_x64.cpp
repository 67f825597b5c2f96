// x86-64 UNWIND_INFO records. The codes stay raw: their meaning depends on the
// record's version (version 2 adds epilog codes), and none of it sizes anything.
#include "PE/parsers.hpp"
#include "common/append_bytes.hpp"
#include "common/log.hpp"

namespace QUOR::PE::detail {

bool decode_unwind_info(const Reader& file, uint64_t offset, DecodeBudget& budget,
                        std::vector<uint8_t>& codes, RuntimeFunctionX64::unwind_info_t& info) {
  uint8_t head[4];
  if (!file.read_bytes(offset, head, sizeof(head))) return false;
  info.version = head[0] & 0x7;
  info.flags = static_cast<uint8_t>(head[0] >> 3);
  info.sizeof_prologue = head[1];
  info.count_opcodes = head[2];
  info.frame_reg = head[3] & 0xf;
  info.frame_reg_offset = static_cast<uint8_t>((head[3] >> 4) * 16);

  const uint64_t codes_at = offset + 4;
  const uint64_t codes_size = uint64_t{info.count_opcodes} * 2;
  if (!file.contains(codes_at, codes_size)) return false;
  if (!budget.take(kRecordCost<RuntimeFunctionX64::unwind_info_t> + codes_size)) {
    QUOR::detail::log_debug("PE: unwind info at 0x{:x} left out: unwind data exceeds the file",
                            offset);
    return false;
  }
  // What follows the codes starts on a 4-byte boundary.
  const uint64_t tail = codes_at + ((codes_size + 3) & ~uint64_t{3});
  if ((info.flags & RuntimeFunctionX64::CHAININFO) != 0) {
    auto begin = file.read<uint32_t>(tail);
    auto end = file.read<uint32_t>(tail + 4);
    auto unwind = file.read<uint32_t>(tail + 8);
    if (begin && end && unwind) info.chained = {{*begin, *end, *unwind}};
  } else if ((info.flags & (RuntimeFunctionX64::EHANDLER | RuntimeFunctionX64::UHANDLER)) != 0) {
    info.handler = file.read<uint32_t>(tail);
  }
  QUOR::detail::append_bytes(file, codes_at, codes_size, codes);
  return true;
}

}  // namespace QUOR::PE::detail
