#pragma once
// The metadata of hybrid images (CHPE): the ARM64 form of ARM64EC and ARM64X images
// (IMAGE_ARM64EC_METADATA) and the x86 form of CHPE i386 images
// (IMAGE_CHPE_METADATA_X86). The load configuration that points to it owns it.
// A linked ARM64EC image says x86-64 in its file header, so an x86-64 image whose
// CHPEMetadataPointer leads into the file has the ARM64 form too.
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

/// The ARM64 form: 22 32-bit fields after the version (CHPEMetadataARM64.def), most of
/// them RVAs. Fields that the metadata's version or the file does not hold read as 0.
class CHPEMetadataARM64 : public CHPEMetadata {
  // The index of each field (index_of_code_map...), in the order of the list.
  enum FieldIndex : std::size_t {
#define QUOR_PE_CHPE_ARM64_FIELD(name) index_of_##name,
#include "QUOR/PE/CHPEMetadataARM64.def"
    kFieldCount
  };

 public:
  static constexpr std::size_t NB_FIELDS = kFieldCount;
  static_assert(NB_FIELDS == 22, "the ARM64 metadata has 22 fields after its version");
  using fields_t = std::array<uint32_t, NB_FIELDS>;

  CHPEMetadataARM64(uint32_t version, const fields_t& fields)
      : CHPEMetadata(KIND::ARM64, version), fields_(fields) {}
  ~CHPEMetadataARM64() override;

  /// How many of the fields a given version defines (the last three came with version 2).
  static std::size_t fields_in_version(uint32_t version) { return version >= 2 ? NB_FIELDS : 19; }

  // One accessor per field, in the order of CHPEMetadataARM64.def.
#define QUOR_PE_CHPE_ARM64_FIELD(name) \
  uint32_t name() const { return fields_[index_of_##name]; }
#include "QUOR/PE/CHPEMetadataARM64.def"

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
