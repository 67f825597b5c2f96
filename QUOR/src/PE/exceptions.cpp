// The exception table (directory 3): 12-byte RUNTIME_FUNCTION entries for x86-64
// images, 8-byte entries for the ARM64 family. Entries keep the file's order, which
// is not always sorted.
#include "PE/parsers.hpp"
#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/unwind_aarch64/PackedFunction.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"
#include "common/log.hpp"

namespace QUOR::PE {

ExceptionInfo::~ExceptionInfo() = default;
RuntimeFunctionX64::~RuntimeFunctionX64() = default;
RuntimeFunctionAArch64::~RuntimeFunctionAArch64() = default;
unwind_aarch64::PackedFunction::~PackedFunction() = default;
unwind_aarch64::UnpackedFunction::~UnpackedFunction() = default;

namespace detail {
namespace {

constexpr uint64_t X64_ENTRY_SIZE = 12;
constexpr uint64_t ARM64_ENTRY_SIZE = 8;
// Slack over the file size for the unwind budget, so that small files whose records
// are shared by many entries still decode whole.
constexpr uint64_t BUDGET_SLACK = 64 * 1024;

std::unique_ptr<ExceptionInfo> x64_entry(const Reader& file, const Binary& binary,
                                         const ParserConfig& config, uint64_t at,
                                         DecodeBudget& budget) {
  const uint32_t begin = *file.read<uint32_t>(at);
  const uint32_t end = *file.read<uint32_t>(at + 4);
  const uint32_t unwind = *file.read<uint32_t>(at + 8);
  auto entry = std::make_unique<RuntimeFunctionX64>(begin, end, unwind, static_cast<uint32_t>(at));
  if (!config.parse_x64_unwind_info || unwind == 0) return entry;
  // An odd unwind RVA points to another entry rather than to an UNWIND_INFO record.
  if ((unwind & 1) != 0) return entry;
  if (auto offset = binary.rva_to_offset(unwind)) {
    if (auto info = decode_unwind_info(file, *offset, budget))
      entry->set_unwind_info(std::move(*info));
  } else {
    QUOR::detail::log_debug("PE: unwind info RVA 0x{:x} of entry 0x{:x} outside the file", unwind,
                            at);
  }
  return entry;
}

std::unique_ptr<ExceptionInfo> arm64_entry(const Reader& file, const Binary& binary,
                                           const ParserConfig& config, uint64_t at,
                                           DecodeBudget& budget) {
  using Flag = RuntimeFunctionAArch64::PACKED_FLAGS;
  const uint32_t begin = *file.read<uint32_t>(at);
  const uint32_t word = *file.read<uint32_t>(at + 4);
  const auto offset = static_cast<uint32_t>(at);
  switch (static_cast<Flag>(word & 3)) {
    case Flag::PACKED:
    case Flag::PACKED_FRAGMENT:
      return std::make_unique<unwind_aarch64::PackedFunction>(begin, offset, word);
    case Flag::RESERVED:
      return std::make_unique<RuntimeFunctionAArch64>(begin, offset, 0, Flag::RESERVED);
    case Flag::UNPACKED: break;
  }
  auto entry = std::make_unique<unwind_aarch64::UnpackedFunction>(begin, offset, word);
  if (!config.parse_arm64_xdata) return entry;
  if (auto xdata = binary.rva_to_offset(word)) {
    if (auto decoded = decode_xdata(file, *xdata, budget)) entry->set_xdata(std::move(*decoded));
  } else {
    QUOR::detail::log_debug("PE: .xdata RVA 0x{:x} of entry 0x{:x} outside the file", word, at);
  }
  return entry;
}

}  // namespace

Binary::exceptions_t parse_exceptions(const Reader& file, const Binary& binary,
                                      const ParserConfig& config) {
  Binary::exceptions_t entries;
  const DataDirectory* dir = binary.data_directory(DataDirectory::TYPES::EXCEPTION_TABLE);
  if (dir == nullptr || dir->RVA() == 0 || dir->size() == 0) return entries;

  const bool arm64 = is_arm64_family(binary.machine());
  const bool x64 = binary.machine() == static_cast<uint16_t>(MACHINE_TYPES::AMD64);
  if (!arm64 && !x64) return entries;
  const uint64_t entry_size = arm64 ? ARM64_ENTRY_SIZE : X64_ENTRY_SIZE;

  auto start = binary.rva_to_offset(dir->RVA());
  if (!start) {
    QUOR::detail::log_debug("PE: exception table RVA 0x{:x} outside the file", dir->RVA());
    return entries;
  }
  const uint64_t room = *start < file.size() ? file.size() - *start : 0;
  const uint64_t count = cap_count(dir->size() / entry_size, room, entry_size);
  if (count < dir->size() / entry_size) {
    QUOR::detail::log_debug("PE: exception table at 0x{:x} holds {} of {} entries", *start, count,
                            dir->size() / entry_size);
  }

  DecodeBudget budget(file.size() + BUDGET_SLACK);
  entries.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = *start + i * entry_size;
    entries.push_back(arm64 ? arm64_entry(file, binary, config, at, budget)
                            : x64_entry(file, binary, config, at, budget));
  }
  return entries;
}

}  // namespace detail
}  // namespace QUOR::PE
