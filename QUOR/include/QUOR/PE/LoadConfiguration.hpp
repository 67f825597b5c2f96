#pragma once
// The load configuration (IMAGE_LOAD_CONFIG_DIRECTORY32/64). The structure has grown
// over the years and its first field gives the size a file uses: the fields up to
// SecurityCookie are plain values (0 when the size does not cover them); every later
// field is present only when the size covers it whole and its bytes are in the file.
// Pointer-sized fields are kept as 64-bit values for PE32 and PE32+ alike.
#include <cstdint>
#include <memory>
#include <optional>

#include "QUOR/PE/CHPEMetadata.hpp"
#include "QUOR/PE/CodeIntegrity.hpp"

namespace QUOR::PE {

namespace detail {
class LoadConfigurationParser;
}

class LoadConfiguration {
 public:
  template <class T>
  using opt = std::optional<T>;

  LoadConfiguration() = default;
  LoadConfiguration(const LoadConfiguration&) = delete;
  LoadConfiguration& operator=(const LoadConfiguration&) = delete;
  virtual ~LoadConfiguration();

  uint32_t size() const { return size_; }
  uint32_t timedatestamp() const { return timedatestamp_; }
  uint16_t major_version() const { return major_version_; }
  uint16_t minor_version() const { return minor_version_; }
  uint32_t global_flags_clear() const { return global_flags_clear_; }
  uint32_t global_flags_set() const { return global_flags_set_; }
  uint32_t critical_section_default_timeout() const { return critical_section_default_timeout_; }
  uint64_t decommit_free_block_threshold() const { return decommit_free_block_threshold_; }
  uint64_t decommit_total_free_threshold() const { return decommit_total_free_threshold_; }
  uint64_t lock_prefix_table() const { return lock_prefix_table_; }
  uint64_t maximum_allocation_size() const { return maximum_allocation_size_; }
  uint64_t virtual_memory_threshold() const { return virtual_memory_threshold_; }
  uint64_t process_affinity_mask() const { return process_affinity_mask_; }
  uint32_t process_heap_flags() const { return process_heap_flags_; }
  uint16_t csd_version() const { return csd_version_; }
  uint16_t dependent_load_flags() const { return dependent_load_flags_; }
  uint64_t editlist() const { return editlist_; }
  uint64_t security_cookie() const { return security_cookie_; }

  const opt<uint64_t>& se_handler_table() const { return se_handler_table_; }
  const opt<uint64_t>& se_handler_count() const { return se_handler_count_; }
  const opt<uint64_t>& guard_cf_check_function_pointer() const {
    return guard_cf_check_function_pointer_;
  }
  const opt<uint64_t>& guard_cf_dispatch_function_pointer() const {
    return guard_cf_dispatch_function_pointer_;
  }
  const opt<uint64_t>& guard_cf_function_table() const { return guard_cf_function_table_; }
  const opt<uint64_t>& guard_cf_function_count() const { return guard_cf_function_count_; }
  const opt<uint32_t>& guard_flags() const { return guard_flags_; }

  /// The code-integrity record, or null when the size does not cover it whole.
  const CodeIntegrity* code_integrity() const {
    return code_integrity_ ? &*code_integrity_ : nullptr;
  }
  CodeIntegrity* code_integrity() { return code_integrity_ ? &*code_integrity_ : nullptr; }

  const opt<uint64_t>& guard_address_taken_iat_entry_table() const {
    return guard_address_taken_iat_entry_table_;
  }
  const opt<uint64_t>& guard_address_taken_iat_entry_count() const {
    return guard_address_taken_iat_entry_count_;
  }
  const opt<uint64_t>& guard_long_jump_target_table() const {
    return guard_long_jump_target_table_;
  }
  const opt<uint64_t>& guard_long_jump_target_count() const {
    return guard_long_jump_target_count_;
  }
  const opt<uint64_t>& dynamic_value_reloc_table() const { return dynamic_value_reloc_table_; }
  /// The raw field: a virtual address. The metadata it leads to is chpe_metadata().
  const opt<uint64_t>& chpe_metadata_pointer() const { return chpe_metadata_pointer_; }

  /// The CHPE metadata of a hybrid image, or null.
  const CHPEMetadata* chpe_metadata() const { return chpe_metadata_.get(); }
  CHPEMetadata* chpe_metadata() { return chpe_metadata_.get(); }

  const opt<uint64_t>& guard_rf_failure_routine() const { return guard_rf_failure_routine_; }
  const opt<uint64_t>& guard_rf_failure_routine_function_pointer() const {
    return guard_rf_failure_routine_function_pointer_;
  }
  const opt<uint32_t>& dynamic_value_reloctable_offset() const {
    return dynamic_value_reloctable_offset_;
  }
  const opt<uint16_t>& dynamic_value_reloctable_section() const {
    return dynamic_value_reloctable_section_;
  }
  const opt<uint16_t>& reserved2() const { return reserved2_; }
  const opt<uint64_t>& guard_rf_verify_stackpointer_function_pointer() const {
    return guard_rf_verify_stackpointer_function_pointer_;
  }
  const opt<uint32_t>& hotpatch_table_offset() const { return hotpatch_table_offset_; }
  const opt<uint32_t>& reserved3() const { return reserved3_; }
  const opt<uint64_t>& enclave_configuration_ptr() const { return enclave_configuration_ptr_; }
  const opt<uint64_t>& volatile_metadata_pointer() const { return volatile_metadata_pointer_; }
  const opt<uint64_t>& guard_eh_continuation_table() const { return guard_eh_continuation_table_; }
  const opt<uint64_t>& guard_eh_continuation_count() const { return guard_eh_continuation_count_; }
  const opt<uint64_t>& guard_xfg_check_function_pointer() const {
    return guard_xfg_check_function_pointer_;
  }
  const opt<uint64_t>& guard_xfg_dispatch_function_pointer() const {
    return guard_xfg_dispatch_function_pointer_;
  }
  const opt<uint64_t>& guard_xfg_table_dispatch_function_pointer() const {
    return guard_xfg_table_dispatch_function_pointer_;
  }
  const opt<uint64_t>& cast_guard_os_determined_failure_mode() const {
    return cast_guard_os_determined_failure_mode_;
  }
  const opt<uint64_t>& guard_memcpy_function_pointer() const {
    return guard_memcpy_function_pointer_;
  }
  const opt<uint64_t>& uma_function_pointers() const { return uma_function_pointers_; }

 private:
  friend class detail::LoadConfigurationParser;

  uint32_t size_ = 0;
  uint32_t timedatestamp_ = 0;
  uint16_t major_version_ = 0;
  uint16_t minor_version_ = 0;
  uint32_t global_flags_clear_ = 0;
  uint32_t global_flags_set_ = 0;
  uint32_t critical_section_default_timeout_ = 0;
  uint64_t decommit_free_block_threshold_ = 0;
  uint64_t decommit_total_free_threshold_ = 0;
  uint64_t lock_prefix_table_ = 0;
  uint64_t maximum_allocation_size_ = 0;
  uint64_t virtual_memory_threshold_ = 0;
  uint64_t process_affinity_mask_ = 0;
  uint32_t process_heap_flags_ = 0;
  uint16_t csd_version_ = 0;
  uint16_t dependent_load_flags_ = 0;
  uint64_t editlist_ = 0;
  uint64_t security_cookie_ = 0;

  opt<uint64_t> se_handler_table_;
  opt<uint64_t> se_handler_count_;
  opt<uint64_t> guard_cf_check_function_pointer_;
  opt<uint64_t> guard_cf_dispatch_function_pointer_;
  opt<uint64_t> guard_cf_function_table_;
  opt<uint64_t> guard_cf_function_count_;
  opt<uint32_t> guard_flags_;
  opt<CodeIntegrity> code_integrity_;
  opt<uint64_t> guard_address_taken_iat_entry_table_;
  opt<uint64_t> guard_address_taken_iat_entry_count_;
  opt<uint64_t> guard_long_jump_target_table_;
  opt<uint64_t> guard_long_jump_target_count_;
  opt<uint64_t> dynamic_value_reloc_table_;
  opt<uint64_t> chpe_metadata_pointer_;
  opt<uint64_t> guard_rf_failure_routine_;
  opt<uint64_t> guard_rf_failure_routine_function_pointer_;
  opt<uint32_t> dynamic_value_reloctable_offset_;
  opt<uint16_t> dynamic_value_reloctable_section_;
  opt<uint16_t> reserved2_;
  opt<uint64_t> guard_rf_verify_stackpointer_function_pointer_;
  opt<uint32_t> hotpatch_table_offset_;
  opt<uint32_t> reserved3_;
  opt<uint64_t> enclave_configuration_ptr_;
  opt<uint64_t> volatile_metadata_pointer_;
  opt<uint64_t> guard_eh_continuation_table_;
  opt<uint64_t> guard_eh_continuation_count_;
  opt<uint64_t> guard_xfg_check_function_pointer_;
  opt<uint64_t> guard_xfg_dispatch_function_pointer_;
  opt<uint64_t> guard_xfg_table_dispatch_function_pointer_;
  opt<uint64_t> cast_guard_os_determined_failure_mode_;
  opt<uint64_t> guard_memcpy_function_pointer_;
  opt<uint64_t> uma_function_pointers_;

  std::unique_ptr<CHPEMetadata> chpe_metadata_;
};

}  // namespace QUOR::PE
