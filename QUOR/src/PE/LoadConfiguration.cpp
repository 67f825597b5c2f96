// The load configuration, read field by field where LoadConfiguration.def places
// each in the PE32 or the PE32+ form.
#include "QUOR/PE/LoadConfiguration.hpp"

#include <array>

#include "PE/parsers.hpp"
#include "common/log.hpp"

namespace QUOR::PE {

LoadConfiguration::~LoadConfiguration() = default;
CodeIntegrity::~CodeIntegrity() = default;

namespace detail {
namespace {

struct Span {
  uint64_t offset;
  uint64_t width;
};

// Where each field lies in one form, in the rows' order.
template <bool pe32>
constexpr auto load_config_spans() {
  return std::array{
#define QUOR_PE_LC_PLAIN(name, pe_name, o32, w32, o64, w64) \
  Span{pe32 ? o32 : o64, pe32 ? w32 : w64},
#define QUOR_PE_LC_OPTIONAL QUOR_PE_LC_PLAIN
#define QUOR_PE_LC_CODE_INTEGRITY(name, pe_name, o32, o64) \
  Span{pe32 ? o32 : o64, CodeIntegrity::SIZE},
#include "QUOR/PE/LoadConfiguration.def"
  };
}

// The field list describes each form whole: the fields tile the structure from
// offset 0, without gaps or overlaps.
template <size_t N>
constexpr bool tiles(const std::array<Span, N>& spans) {
  uint64_t total = 0;
  for (const Span& a : spans) {
    total += a.width;
    bool follows_another = a.offset == 0;
    for (const Span& b : spans) {
      if (&a != &b && a.offset < b.offset + b.width && b.offset < a.offset + a.width) return false;
      follows_another = follows_another || b.offset + b.width == a.offset;
    }
    if (!follows_another) return false;
  }
  uint64_t end = 0;
  for (const Span& a : spans) end = a.offset + a.width > end ? a.offset + a.width : end;
  return total == end;
}
static_assert(tiles(load_config_spans<true>()),
              "PE32 load-configuration fields overlap or leave gaps");
static_assert(tiles(load_config_spans<false>()),
              "PE32+ load-configuration fields overlap or leave gaps");

/// Reads the fields of one structure: `declared` is its Size field.
class FieldReader {
 public:
  FieldReader(const Reader& file, uint64_t start, uint32_t declared)
      : file_(file), start_(start), declared_(declared) {}

  /// The file offset of `width` bytes at `offset` in the structure, when the declared
  /// size covers them whole and the file holds them.
  std::optional<uint64_t> covered(uint64_t offset, uint64_t width) const {
    if (offset + width > declared_ || !file_.contains(start_ + offset, width)) return std::nullopt;
    return start_ + offset;
  }

  template <class T>
  std::optional<T> read(uint64_t offset, unsigned width) const {
    auto at = covered(offset, width);
    if (!at) return std::nullopt;
    return static_cast<T>(file_.read_word(*at, width).value_or(0));
  }

 private:
  const Reader& file_;
  uint64_t start_;
  uint64_t declared_;
};

}  // namespace

std::unique_ptr<LoadConfiguration> LoadConfigurationParser::parse(const Reader& file,
                                                                  const Binary& binary,
                                                                  const ParserConfig& config) {
  const DataDirectory* dir = binary.data_directory(DataDirectory::TYPES::LOAD_CONFIG_TABLE);
  if (dir == nullptr || dir->RVA() == 0) return nullptr;
  auto offset = binary.rva_to_offset(dir->RVA());
  if (!offset) {
    QUOR::detail::log_debug("PE: load configuration RVA 0x{:x} outside the file", dir->RVA());
    return nullptr;
  }
  auto size = file.read<uint32_t>(*offset);
  if (!size) {
    QUOR::detail::log_error("PE: load configuration at 0x{:x} truncated", *offset);
    return nullptr;
  }

  auto lc = std::make_unique<LoadConfiguration>();
  LoadConfiguration& c = *lc;
  const bool pe32 = binary.type() == PE_TYPE::PE32;
  const FieldReader f(file, *offset, *size);
#define QUOR_PE_LC_PLAIN(name, pe_name, o32, w32, o64, w64) \
  c.name##_ = f.read<decltype(c.name##_)>(pe32 ? o32 : o64, pe32 ? w32 : w64).value_or(0);
#define QUOR_PE_LC_OPTIONAL(name, pe_name, o32, w32, o64, w64) \
  c.name##_ = f.read<decltype(c.name##_)::value_type>(pe32 ? o32 : o64, pe32 ? w32 : w64);
#define QUOR_PE_LC_CODE_INTEGRITY(name, pe_name, o32, o64)        \
  if (auto at = f.covered(pe32 ? o32 : o64, CodeIntegrity::SIZE); \
      at && config.parse_code_integrity) {                        \
    c.name##_ = read_code_integrity(file, *at);                   \
  }
#include "QUOR/PE/LoadConfiguration.def"
  c.size_ = *size;  // even when it claims less than its own 4 bytes

  if (config.parse_chpe_metadata && c.chpe_metadata_pointer_.value_or(0) != 0) {
    c.chpe_metadata_ = parse_chpe_metadata(file, binary, *c.chpe_metadata_pointer_);
  }
  return lc;
}

CodeIntegrity LoadConfigurationParser::read_code_integrity(const Reader& file, uint64_t at) {
  CodeIntegrity record;
#define QUOR_PE_CI_FIELD(name, pe_name, offset, width) \
  record.name##_ =                                     \
      static_cast<decltype(record.name##_)>(file.read_word(at + offset, width).value_or(0));
#include "QUOR/PE/CodeIntegrity.def"
  return record;
}

}  // namespace detail
}  // namespace QUOR::PE
