// The load configuration, read field by field in the order of the PE32 or PE32+
// structure. A cursor walks the fields: it knows the structure's declared size and
// the width of pointer-sized fields, so the order of the calls below is the layout.
#include "QUOR/PE/LoadConfiguration.hpp"

#include "PE/parsers.hpp"
#include "common/log.hpp"

namespace QUOR::PE {

LoadConfiguration::~LoadConfiguration() = default;
CodeIntegrity::~CodeIntegrity() = default;

namespace detail {
namespace {

class FieldCursor {
 public:
  FieldCursor(const Reader& file, uint64_t start, uint32_t declared_size, unsigned pointer_width)
      : file_(file), start_(start), size_(declared_size), pointer_width_(pointer_width) {}

  /// A field up to SecurityCookie: 0 when the declared size or the file ends before it.
  template <class T>
  void plain(T& out) {
    out = static_cast<T>(next(sizeof(T)).value_or(0));
  }
  void plain_pointer(uint64_t& out) { out = next(pointer_width_).value_or(0); }

  /// A later field: present only when the declared size covers it whole and the file
  /// holds it.
  template <class T>
  void optional(std::optional<T>& out) {
    if (auto v = next(sizeof(T))) out = static_cast<T>(*v);
  }
  void optional_pointer(std::optional<uint64_t>& out) {
    if (auto v = next(pointer_width_)) out = *v;
  }

  /// `width` raw bytes as a whole: their file offset when they are covered and present.
  std::optional<uint64_t> record(uint64_t width) {
    const uint64_t at = position_;
    position_ += width;
    if (at + width > size_ || !file_.contains(start_ + at, width)) return std::nullopt;
    return start_ + at;
  }

 private:
  std::optional<uint64_t> next(unsigned width) {
    auto at = record(width);
    if (!at) return std::nullopt;
    return file_.read_word(*at, width);
  }

  const Reader& file_;
  uint64_t start_;
  uint64_t size_;
  unsigned pointer_width_;
  uint64_t position_ = 0;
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
    QUOR::detail::log_debug("PE: load configuration at 0x{:x} truncated", *offset);
    return nullptr;
  }

  auto lc = std::make_unique<LoadConfiguration>();
  LoadConfiguration& c = *lc;
  const bool pe32 = binary.type() == PE_TYPE::PE32;
  FieldCursor f(file, *offset, *size, pe32 ? 4 : 8);
  f.plain(c.size_);
  c.size_ = *size;  // even when it claims less than its own 4 bytes
  f.plain(c.timedatestamp_);
  f.plain(c.major_version_);
  f.plain(c.minor_version_);
  f.plain(c.global_flags_clear_);
  f.plain(c.global_flags_set_);
  f.plain(c.critical_section_default_timeout_);
  f.plain_pointer(c.decommit_free_block_threshold_);
  f.plain_pointer(c.decommit_total_free_threshold_);
  f.plain_pointer(c.lock_prefix_table_);
  f.plain_pointer(c.maximum_allocation_size_);
  f.plain_pointer(c.virtual_memory_threshold_);
  // The one place where the two forms differ by more than the pointer width.
  if (pe32) {
    f.plain(c.process_heap_flags_);
    f.plain_pointer(c.process_affinity_mask_);
  } else {
    f.plain_pointer(c.process_affinity_mask_);
    f.plain(c.process_heap_flags_);
  }
  f.plain(c.csd_version_);
  f.plain(c.dependent_load_flags_);
  f.plain_pointer(c.editlist_);
  f.plain_pointer(c.security_cookie_);

  f.optional_pointer(c.se_handler_table_);
  f.optional_pointer(c.se_handler_count_);
  f.optional_pointer(c.guard_cf_check_function_pointer_);
  f.optional_pointer(c.guard_cf_dispatch_function_pointer_);
  f.optional_pointer(c.guard_cf_function_table_);
  f.optional_pointer(c.guard_cf_function_count_);
  f.optional(c.guard_flags_);
  if (auto at = f.record(CodeIntegrity::SIZE); at && config.parse_code_integrity) {
    c.code_integrity_ = CodeIntegrity(*file.read<uint16_t>(*at), *file.read<uint16_t>(*at + 2),
                                      *file.read<uint32_t>(*at + 4), *file.read<uint32_t>(*at + 8));
  }
  f.optional_pointer(c.guard_address_taken_iat_entry_table_);
  f.optional_pointer(c.guard_address_taken_iat_entry_count_);
  f.optional_pointer(c.guard_long_jump_target_table_);
  f.optional_pointer(c.guard_long_jump_target_count_);
  f.optional_pointer(c.dynamic_value_reloc_table_);
  f.optional_pointer(c.chpe_metadata_pointer_);
  f.optional_pointer(c.guard_rf_failure_routine_);
  f.optional_pointer(c.guard_rf_failure_routine_function_pointer_);
  f.optional(c.dynamic_value_reloctable_offset_);
  f.optional(c.dynamic_value_reloctable_section_);
  f.optional(c.reserved2_);
  f.optional_pointer(c.guard_rf_verify_stackpointer_function_pointer_);
  f.optional(c.hotpatch_table_offset_);
  f.optional(c.reserved3_);
  f.optional_pointer(c.enclave_configuration_ptr_);
  f.optional_pointer(c.volatile_metadata_pointer_);
  f.optional_pointer(c.guard_eh_continuation_table_);
  f.optional_pointer(c.guard_eh_continuation_count_);
  f.optional_pointer(c.guard_xfg_check_function_pointer_);
  f.optional_pointer(c.guard_xfg_dispatch_function_pointer_);
  f.optional_pointer(c.guard_xfg_table_dispatch_function_pointer_);
  f.optional_pointer(c.cast_guard_os_determined_failure_mode_);
  f.optional_pointer(c.guard_memcpy_function_pointer_);
  f.optional_pointer(c.uma_function_pointers_);

  if (config.parse_chpe_metadata && c.chpe_metadata_pointer_.value_or(0) != 0) {
    c.chpe_metadata_ = parse_chpe_metadata(file, binary, *c.chpe_metadata_pointer_);
  }
  return lc;
}

}  // namespace detail
}  // namespace QUOR::PE
