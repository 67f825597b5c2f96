#include "PE/load_config_fields.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "PE/crafted.hpp"

namespace quor_pe_test {
namespace {

using QUOR::PE::LoadConfiguration;
using Value = std::optional<uint64_t>;

template <class T>
Value widen(const std::optional<T>& v) {
  return v ? Value(*v) : std::nullopt;
}

#define PLAIN(key, width, getter)                                                                  \
  {                                                                                                \
#getter, key, width, true, false, [](const LoadConfiguration& c) { return Value(c.getter()); } \
  }
#define LATER(key, width, getter)                                    \
  {                                                                  \
#getter, key, width, false, false,                               \
        [](const LoadConfiguration& c) { return widen(c.getter()); } \
  }
#define INTEGRITY(width, getter)                                                             \
  {                                                                                          \
    "code_integrity." #getter, nullptr, width, false, true, [](const LoadConfiguration& c) { \
      return c.code_integrity() ? Value(c.code_integrity()->getter()) : std::nullopt;        \
    }                                                                                        \
  }

// In PE32+ order; PE32 swaps ProcessAffinityMask and ProcessHeapFlags.
const std::vector<LoadConfigField>& fields() {
  static const std::vector<LoadConfigField> table = {
      PLAIN("Size", 4, size),
      PLAIN("TimeDateStamp", 4, timedatestamp),
      PLAIN("MajorVersion", 2, major_version),
      PLAIN("MinorVersion", 2, minor_version),
      PLAIN("GlobalFlagsClear", 4, global_flags_clear),
      PLAIN("GlobalFlagsSet", 4, global_flags_set),
      PLAIN("CriticalSectionDefaultTimeout", 4, critical_section_default_timeout),
      PLAIN("DeCommitFreeBlockThreshold", 0, decommit_free_block_threshold),
      PLAIN("DeCommitTotalFreeThreshold", 0, decommit_total_free_threshold),
      PLAIN("LockPrefixTable", 0, lock_prefix_table),
      PLAIN("MaximumAllocationSize", 0, maximum_allocation_size),
      PLAIN("VirtualMemoryThreshold", 0, virtual_memory_threshold),
      PLAIN("ProcessAffinityMask", 0, process_affinity_mask),
      PLAIN("ProcessHeapFlags", 4, process_heap_flags),
      PLAIN("CSDVersion", 2, csd_version),
      PLAIN("DependentLoadFlags", 2, dependent_load_flags),
      PLAIN("EditList", 0, editlist),
      PLAIN("SecurityCookie", 0, security_cookie),
      LATER("SEHandlerTable", 0, se_handler_table),
      LATER("SEHandlerCount", 0, se_handler_count),
      LATER("GuardCFCheckFunction", 0, guard_cf_check_function_pointer),
      LATER("GuardCFCheckDispatch", 0, guard_cf_dispatch_function_pointer),
      LATER("GuardCFFunctionTable", 0, guard_cf_function_table),
      LATER("GuardCFFunctionCount", 0, guard_cf_function_count),
      LATER("GuardFlags", 4, guard_flags),
      INTEGRITY(2, flags),
      INTEGRITY(2, catalog),
      INTEGRITY(4, catalog_offset),
      INTEGRITY(4, reserved),
      LATER("GuardAddressTakenIatEntryTable", 0, guard_address_taken_iat_entry_table),
      LATER("GuardAddressTakenIatEntryCount", 0, guard_address_taken_iat_entry_count),
      LATER("GuardLongJumpTargetTable", 0, guard_long_jump_target_table),
      LATER("GuardLongJumpTargetCount", 0, guard_long_jump_target_count),
      LATER("DynamicValueRelocTable", 0, dynamic_value_reloc_table),
      LATER("CHPEMetadataPointer", 0, chpe_metadata_pointer),
      LATER("GuardRFFailureRoutine", 0, guard_rf_failure_routine),
      LATER("GuardRFFailureRoutineFunctionPointer", 0, guard_rf_failure_routine_function_pointer),
      LATER("DynamicValueRelocTableOffset", 4, dynamic_value_reloctable_offset),
      LATER("DynamicValueRelocTableSection", 2, dynamic_value_reloctable_section),
      LATER(nullptr, 2, reserved2),
      LATER("GuardRFVerifyStackPointerFunctionPointer", 0,
            guard_rf_verify_stackpointer_function_pointer),
      LATER("HotPatchTableOffset", 4, hotpatch_table_offset),
      LATER(nullptr, 4, reserved3),
      LATER("EnclaveConfigurationPointer", 0, enclave_configuration_ptr),
      LATER("VolatileMetadataPointer", 0, volatile_metadata_pointer),
      LATER("GuardEHContinuationTable", 0, guard_eh_continuation_table),
      LATER("GuardEHContinuationCount", 0, guard_eh_continuation_count),
      // llvm-readobj-14 stops at GuardEHContinuationCount.
      LATER(nullptr, 0, guard_xfg_check_function_pointer),
      LATER(nullptr, 0, guard_xfg_dispatch_function_pointer),
      LATER(nullptr, 0, guard_xfg_table_dispatch_function_pointer),
      LATER(nullptr, 0, cast_guard_os_determined_failure_mode),
      LATER(nullptr, 0, guard_memcpy_function_pointer),
      LATER(nullptr, 0, uma_function_pointers),
  };
  return table;
}

}  // namespace

std::vector<PlacedField> load_config_layout(bool pe32_plus) {
  std::vector<const LoadConfigField*> order;
  for (const auto& f : fields()) order.push_back(&f);
  if (!pe32_plus) {
    auto affinity = std::find_if(order.begin(), order.end(), [](const LoadConfigField* f) {
      return std::string(f->name) == "process_affinity_mask";
    });
    std::iter_swap(affinity, affinity + 1);
  }
  std::vector<PlacedField> placed;
  uint64_t offset = 0;
  for (const LoadConfigField* f : order) {
    unsigned width = f->width;
    if (width == 0) width = pe32_plus ? 8 : 4;
    placed.push_back({f, offset, width});
    offset += width;
  }
  return placed;
}

uint64_t load_config_full_size(bool pe32_plus) {
  const auto layout = load_config_layout(pe32_plus);
  return layout.back().offset + layout.back().width;
}

std::optional<uint64_t> expected_field(const PlacedField& field, const std::vector<uint8_t>& bytes,
                                       uint64_t declared_size, bool pe32_plus) {
  if (field.offset == 0) return declared_size;  // Size itself is always read
  const uint64_t limit = std::min<uint64_t>(declared_size, bytes.size());
  if (field.field->code_integrity) {
    uint64_t start = 0;
    for (const auto& p : load_config_layout(pe32_plus)) {
      if (p.field->code_integrity) {
        start = p.offset;
        break;
      }
    }
    if (start + 12 > limit) return std::nullopt;
  } else if (field.offset + field.width > limit) {
    return field.field->plain ? std::optional<uint64_t>(0) : std::nullopt;
  }
  return get(bytes, field.offset, field.width);
}

namespace {

const char* c_type(unsigned width) {
  return width == 2 ? "unsigned short" : width == 4 ? "unsigned int" : "unsigned long long";
}

}  // namespace

std::string load_config_source(bool pe32_plus, bool arm64, uint64_t declared,
                               const std::vector<uint8_t>& bytes) {
  std::ostringstream c;
  c << "struct chpe { unsigned int v[23]; };\n"
       "const struct chpe chpe_md = {{2";
  for (unsigned i = 0; i < 22; ++i) c << ", " << 0x80000100u + i;
  c << "}};\n#pragma pack(push, 1)\nstruct lc {\n";
  const auto layout = load_config_layout(pe32_plus);
  for (size_t i = 0; i < layout.size(); ++i)
    c << "  " << c_type(layout[i].width) << " f" << i << ";\n";
  c << "};\n#pragma pack(pop)\nconst struct lc _load_config_used = {\n";
  for (const auto& field : layout) {
    if (arm64 && std::string(field.field->name) == "chpe_metadata_pointer") {
      c << "  (unsigned long long)&chpe_md,\n";
    } else {
      c << "  " << (field.offset == 0 ? declared : get(bytes, field.offset, field.width)) << "u,\n";
    }
  }
  c << "};\nint main(void) { return 0; }\n";
  return c.str();
}

}  // namespace quor_pe_test
