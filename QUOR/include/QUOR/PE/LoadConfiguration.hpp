#pragma once
// The load configuration (IMAGE_LOAD_CONFIG_DIRECTORY32/64). The structure has grown
// over the years and its first field gives the size a file uses: the fields up to
// SecurityCookie are plain values (0 when the size does not cover them); every later
// field is present only when the size covers it whole and its bytes are in the file.
// Pointer-sized fields are kept as 64-bit values for PE32 and PE32+ alike.
//
// The fields, their offsets and widths are listed once, in LoadConfiguration.def.
#include <cstdint>
#include <memory>
#include <optional>

#include "QUOR/PE/CHPEMetadata.hpp"
#include "QUOR/PE/CodeIntegrity.hpp"
#include "QUOR/PE/field_width.hpp"

namespace QUOR::PE {

class LoadConfiguration {
 public:
  LoadConfiguration() = default;
  LoadConfiguration(const LoadConfiguration&) = delete;
  LoadConfiguration& operator=(const LoadConfiguration&) = delete;
  virtual ~LoadConfiguration();

  // One accessor per field: the value of a plain field, the optional of a later one.
#define QUOR_PE_LC_PLAIN(name, pe_name, o32, w32, o64, w64) \
  detail::load_config_field_t<w32, w64> name() const { return name##_; }
#define QUOR_PE_LC_OPTIONAL(name, pe_name, o32, w32, o64, w64) \
  const std::optional<detail::load_config_field_t<w32, w64>>& name() const { return name##_; }
#include "QUOR/PE/LoadConfiguration.def"

  /// The code-integrity record, or null when the size does not cover it whole.
  const CodeIntegrity* code_integrity() const {
    return code_integrity_ ? &*code_integrity_ : nullptr;
  }

  /// The CHPE metadata of a hybrid image (that chpe_metadata_pointer() leads to), or
  /// null.
  const CHPEMetadata* chpe_metadata() const { return chpe_metadata_.get(); }

 private:
  friend class detail::LoadConfigurationParser;

#define QUOR_PE_LC_PLAIN(name, pe_name, o32, w32, o64, w64) \
  detail::load_config_field_t<w32, w64> name##_ = 0;
#define QUOR_PE_LC_OPTIONAL(name, pe_name, o32, w32, o64, w64) \
  std::optional<detail::load_config_field_t<w32, w64>> name##_;
#define QUOR_PE_LC_CODE_INTEGRITY(name, pe_name, o32, o64) std::optional<CodeIntegrity> name##_;
#include "QUOR/PE/LoadConfiguration.def"

  std::unique_ptr<CHPEMetadata> chpe_metadata_;
};

}  // namespace QUOR::PE
