// The exception table (directory 3): 12-byte RUNTIME_FUNCTION entries for x86-64
// images, 8-byte entries for the ARM64 family. Entries keep the file's order, which
// is not always sorted.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "PE/exception_records.hpp"
#include "PE/parsers.hpp"
#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/unwind_aarch64/PackedFunction.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"
#include "QUOR/list_memory.hpp"
#include "common/log.hpp"

namespace QUOR::PE {

const unwind_aarch64::UnpackedFunction::xdata_t& unwind_aarch64::UnpackedFunction::xdata() const {
  static const xdata_t none;
  return unwind_ != nullptr ? *static_cast<const xdata_t*>(unwind_) : none;
}

// Every form lives in a slot of the one block, read back through its ExceptionInfo at
// the slot's start; a block is freed without a walk; an entry costs its 32 bytes.
template <class Form>
constexpr bool kFitsASlot =
    std::is_standard_layout_v<Form>&& std::is_trivially_destructible_v<Form> &&
    sizeof(Form) == sizeof(ExceptionSlot) && alignof(Form) == alignof(ExceptionSlot);
static_assert(kFitsASlot<RuntimeFunctionX64> && kFitsASlot<RuntimeFunctionAArch64> &&
              kFitsASlot<unwind_aarch64::PackedFunction> &&
              kFitsASlot<unwind_aarch64::UnpackedFunction> && sizeof(ExceptionSlot) == 32);

namespace detail {
namespace {

using Flag = RuntimeFunctionAArch64::PACKED_FLAGS;

constexpr uint64_t X64_ENTRY_SIZE = 12;
constexpr uint64_t ARM64_ENTRY_SIZE = 8;
// How much of the table is read at once.
constexpr uint64_t TABLE_WINDOW = uint64_t{128} << 10;

// A field of an entry of a window that holds whole entries only.
uint32_t field(const uint8_t* entry, unsigned offset) {
  uint32_t value;
  std::memcpy(&value, entry + offset, sizeof value);
  return QUOR::detail::Reader::host_endian() == QUOR::detail::Endian::little
             ? value
             : QUOR::detail::byteswap(value);
}

// The entry at file offset `at`, built in `slot`, its record (when asked for) from
// `records`.
void x64_entry(const uint8_t* raw, uint64_t at, ExceptionSlot& slot, Records& records,
               const ParserConfig& config) {
  const uint32_t unwind = field(raw, 8);
  // An odd unwind RVA points to another entry rather than to an UNWIND_INFO record.
  const bool has_record = config.parse_x64_unwind_info && unwind != 0 && (unwind & 1) == 0;
  new (slot.bytes)
      RuntimeFunctionX64(field(raw, 0), field(raw, 4), unwind, static_cast<uint32_t>(at),
                         has_record ? records.x64(unwind, at) : nullptr);
}

void arm64_entry(const uint8_t* raw, uint64_t at, ExceptionSlot& slot, Records& records,
                 const ParserConfig& config) {
  const uint32_t begin = field(raw, 0);
  const uint32_t word = field(raw, 4);
  const auto offset = static_cast<uint32_t>(at);
  switch (static_cast<Flag>(word & 3)) {
    case Flag::PACKED:
    case Flag::PACKED_FRAGMENT:
      new (slot.bytes) unwind_aarch64::PackedFunction(begin, offset, word);
      return;
    case Flag::RESERVED: new (slot.bytes) RuntimeFunctionAArch64(begin, offset, word); return;
    case Flag::UNPACKED:
      new (slot.bytes) unwind_aarch64::UnpackedFunction(
          begin, offset, word, config.parse_arm64_xdata ? records.arm64(word, at) : nullptr);
      return;
  }
}

// Calls visit(entry, at) for each entry of the table (its bytes and its file offset),
// a window at a time; stops where the file ends early (it may have shrunk). Returns
// how many were visited.
template <class Visit>
uint64_t for_each_entry(const Source& input, uint64_t start, uint64_t count, uint64_t entry_size,
                        Visit&& visit) {
  const uint64_t per_window = TABLE_WINDOW / entry_size;
  uint64_t done = 0;
  while (done < count) {
    const uint64_t n = std::min(count - done, per_window);
    const uint64_t at = start + done * entry_size;
    const auto window = input.read(at, n * entry_size);
    const uint64_t got = window ? window->size() / entry_size : 0;
    const uint8_t* raw = window ? window->bytes().data() : nullptr;
    for (uint64_t i = 0; i < got; ++i) visit(raw + i * entry_size, at + i * entry_size);
    done += got;
    if (got < n) {
      QUOR::detail::log_error("PE: the file ended after {} of {} exception entries", done, count);
      break;
    }
  }
  return done;
}

}  // namespace

Binary::exceptions_t parse_exceptions(const Source& input, const Reader& file, const Binary& binary,
                                      const ParserConfig& config,
                                      Binary::exception_blocks_t& blocks) {
  const DataDirectory* dir = binary.data_directory(DataDirectory::TYPES::EXCEPTION_TABLE);
  if (dir == nullptr || dir->RVA() == 0 || dir->size() == 0) return {};

  const bool arm64 = is_arm64_family(binary.machine());
  const bool x64 = binary.machine() == static_cast<uint16_t>(MACHINE_TYPES::AMD64);
  if (!arm64 && !x64) return {};
  const uint64_t entry_size = arm64 ? ARM64_ENTRY_SIZE : X64_ENTRY_SIZE;

  auto start = binary.rva_to_offset(dir->RVA());
  if (!start) {
    QUOR::detail::log_debug("PE: exception table RVA 0x{:x} outside the file", dir->RVA());
    return {};
  }
  const uint64_t room = *start < file.size() ? file.size() - *start : 0;
  const uint64_t count = cap_count(dir->size() / entry_size, room, entry_size);
  if (count < dir->size() / entry_size) {
    QUOR::detail::log_error("PE: exception table at 0x{:x} holds {} of {} entries", *start, count,
                            dir->size() / entry_size);
  }

  // Sized once, so that the entries never move; each slot is filled once, in order.
  // A list's memory (QUOR/list_memory.hpp): a large one on huge pages.
  blocks.entries.reset(static_cast<ExceptionSlot*>(
      QUOR::detail::memory::allocate_list(count * sizeof(ExceptionSlot))));
  blocks.nb_entries = 0;
  Records records(input, file, binary, blocks);
  auto fill = [&](auto&& entry) {
    for_each_entry(input, *start, count, entry_size, [&](const uint8_t* raw, uint64_t at) {
      entry(raw, at, blocks.entries[blocks.nb_entries++], records, config);
    });
  };
  // Through lambdas, which the compiler inlines into the walk, unlike a function
  // passed by reference.
  if (arm64) {
    fill([](auto&&... args) { arm64_entry(args...); });
  } else {
    fill([](auto&&... args) { x64_entry(args...); });
  }
  records.finish();
  return Binary::exceptions_t(blocks.entries.get(), blocks.nb_entries);
}

}  // namespace detail
}  // namespace QUOR::PE
