#pragma once
// The metadata of hybrid images (CHPE): the ARM64 form of ARM64EC and ARM64X images
// (IMAGE_ARM64EC_METADATA) and the x86 form of CHPE i386 images
// (IMAGE_CHPE_METADATA_X86). The load configuration that points to it owns it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace QUOR::PE {

class CHPEMetadata {
 public:
  enum class KIND : uint32_t { UNKNOWN = 0, ARM64 = 1, X86 = 2 };

  CHPEMetadata(const CHPEMetadata&) = delete;
  CHPEMetadata& operator=(const CHPEMetadata&) = delete;
  virtual ~CHPEMetadata();

  KIND kind() const { return kind_; }
  uint32_t version() const { return version_; }

 protected:
  CHPEMetadata(KIND kind, uint32_t version) : kind_(kind), version_(version) {}

 private:
  KIND kind_;
  uint32_t version_;
};

/// The ARM64 form: 22 32-bit fields after the version, most of them RVAs. Fields
/// that the metadata's version or the file does not hold read as 0.
class CHPEMetadataARM64 : public CHPEMetadata {
 public:
  static constexpr std::size_t NB_FIELDS = 22;
  using fields_t = std::array<uint32_t, NB_FIELDS>;

  CHPEMetadataARM64(uint32_t version, const fields_t& fields)
      : CHPEMetadata(KIND::ARM64, version), fields_(fields) {}
  ~CHPEMetadataARM64() override;

  /// How many of the fields a given version defines (the last three came with version 2).
  static std::size_t fields_in_version(uint32_t version) { return version >= 2 ? NB_FIELDS : 19; }

  uint32_t code_map() const { return fields_[0]; }
  uint32_t code_map_count() const { return fields_[1]; }
  uint32_t code_ranges_to_entrypoints() const { return fields_[2]; }
  uint32_t redirection_metadata() const { return fields_[3]; }
  uint32_t os_arm64x_dispatch_call_no_redirect() const { return fields_[4]; }
  uint32_t os_arm64x_dispatch_ret() const { return fields_[5]; }
  uint32_t os_arm64x_dispatch_call() const { return fields_[6]; }
  uint32_t os_arm64x_dispatch_icall() const { return fields_[7]; }
  uint32_t os_arm64x_dispatch_icall_cfg() const { return fields_[8]; }
  uint32_t alternate_entry_point() const { return fields_[9]; }
  uint32_t auxiliary_iat() const { return fields_[10]; }
  uint32_t code_ranges_to_entry_points_count() const { return fields_[11]; }
  uint32_t redirection_metadata_count() const { return fields_[12]; }
  uint32_t get_x64_information_function_pointer() const { return fields_[13]; }
  uint32_t set_x64_information_function_pointer() const { return fields_[14]; }
  uint32_t extra_rfe_table() const { return fields_[15]; }
  uint32_t extra_rfe_table_size() const { return fields_[16]; }
  uint32_t os_arm64x_dispatch_fptr() const { return fields_[17]; }
  uint32_t auxiliary_iat_copy() const { return fields_[18]; }
  uint32_t auxiliary_delay_import() const { return fields_[19]; }
  uint32_t auxiliary_delay_import_copy() const { return fields_[20]; }
  uint32_t bitfield_info() const { return fields_[21]; }

  /// All fields, in file order.
  const fields_t& fields() const { return fields_; }

 private:
  fields_t fields_;
};

/// The x86 form: 11 32-bit fields after the version. Fields that the metadata's
/// version or the file does not hold read as 0.
class CHPEMetadataX86 : public CHPEMetadata {
 public:
  static constexpr std::size_t NB_FIELDS = 11;
  using fields_t = std::array<uint32_t, NB_FIELDS>;

  CHPEMetadataX86(uint32_t version, const fields_t& fields)
      : CHPEMetadata(KIND::X86, version), fields_(fields) {}
  ~CHPEMetadataX86() override;

  /// Version 2 added the compiler IAT pointer, version 3 the rdtsc function pointer.
  static std::size_t fields_in_version(uint32_t version) {
    return version >= 3 ? NB_FIELDS : version == 2 ? NB_FIELDS - 1 : NB_FIELDS - 2;
  }

  uint32_t chpe_code_address_range_offset() const { return fields_[0]; }
  uint32_t chpe_code_address_range_count() const { return fields_[1]; }
  uint32_t wowa64_exception_handler_function_pointer() const { return fields_[2]; }
  uint32_t wowa64_dispatch_call_function_pointer() const { return fields_[3]; }
  uint32_t wowa64_dispatch_indirect_call_function_pointer() const { return fields_[4]; }
  uint32_t wowa64_dispatch_indirect_call_cfg_function_pointer() const { return fields_[5]; }
  uint32_t wowa64_dispatch_ret_function_pointer() const { return fields_[6]; }
  uint32_t wowa64_dispatch_ret_leaf_function_pointer() const { return fields_[7]; }
  uint32_t wowa64_dispatch_jump_function_pointer() const { return fields_[8]; }
  uint32_t compiler_iat_pointer() const { return fields_[9]; }
  uint32_t wowa64_rdtsc_function_pointer() const { return fields_[10]; }

  const fields_t& fields() const { return fields_; }

 private:
  fields_t fields_;
};

}  // namespace QUOR::PE
