#pragma once
// The parts of a PE image that are parsed after the headers, each in a file of its
// own. They read the file only through the bounds-checked Reader and map RVAs with
// Binary::rva_to_offset.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "QUOR/PE/Binary.hpp"
#include "QUOR/PE/Parser.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"
#include "common/reader.hpp"
#include "common/source.hpp"

namespace QUOR::PE::detail {

using QUOR::detail::cap_count;
using QUOR::detail::Reader;

/// How many bytes the parser may still spend on decoded unwind records. Many entries
/// may point to the same (or overlapping) large records: each record it keeps is
/// charged its whole cost (the record, its scopes and its codes), against
/// a budget the size of the file, so that work and memory stay linear in the bytes
/// the file really holds whatever the table says.
class DecodeBudget {
 public:
  explicit DecodeBudget(uint64_t bytes) : remaining_(bytes) {}
  bool take(uint64_t bytes) {
    if (bytes > remaining_) return false;
    remaining_ -= bytes;
    return true;
  }

 private:
  uint64_t remaining_;
};

/// What keeping a decoded record costs besides its parts (scopes and codes).
template <class Record>
inline constexpr uint64_t kRecordCost = sizeof(Record);

class LoadConfigurationParser {
 public:
  static std::unique_ptr<LoadConfiguration> parse(const Reader& file, const Binary& binary,
                                                  const ParserConfig& config);

 private:
  /// The record at file offset `at`, which the caller found whole in the file.
  static CodeIntegrity read_code_integrity(const Reader& file, uint64_t at);
};

/// The CHPE metadata at virtual address `va`, in the form that the machine uses.
std::unique_ptr<CHPEMetadata> parse_chpe_metadata(const Reader& file, const Binary& binary,
                                                  uint64_t va);

/// The entries of the exception table, in file order, kept in `blocks`. The table is
/// read from `input` a window at a time; the unwind records from the windows of the
/// sections they lie in, each read once. `file` is the whole input.
Binary::exceptions_t parse_exceptions(const QUOR::detail::Source& input, const Reader& file,
                                      const Binary& binary, const ParserConfig& config,
                                      Binary::exception_blocks_t& blocks);

/// Decodes into `record` the .xdata record of an unpacked ARM64 entry at file offset
/// `offset`, its scopes and codes appended to `scopes` and `codes` (its spans are made
/// once the buffers stop growing). False, with nothing appended, when it does not lie whole in the
/// file or the budget does not cover it.
bool decode_xdata(const Reader& file, uint64_t offset, DecodeBudget& budget,
                  std::vector<uint8_t>& codes,
                  std::vector<unwind_aarch64::UnpackedFunction::epilog_scope_t>& scopes,
                  unwind_aarch64::UnpackedFunction::xdata_t& record);

/// The UNWIND_INFO record of an x86-64 entry at file offset `offset`, on the same terms.
bool decode_unwind_info(const Reader& file, uint64_t offset, DecodeBudget& budget,
                        std::vector<uint8_t>& codes, RuntimeFunctionX64::unwind_info_t& record);

}  // namespace QUOR::PE::detail
