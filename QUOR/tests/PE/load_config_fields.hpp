#pragma once
// The fields of the load configuration as the PE format lays them out, each with the
// accessor that reads it, made from the library's own field list
// (QUOR/PE/LoadConfiguration.def and CodeIntegrity.def). Both the crafted and the
// toolchain tests, and the fixtures of the bridge's tests, compare against it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QUOR/PE/LoadConfiguration.hpp"

namespace quor_pe_test {

struct LoadConfigField {
  /// The accessor; "code_integrity.<accessor>" for the fields of that record.
  std::string name;
  /// The name in the PE format.
  std::string pe_name;
  /// The key `llvm-readobj-14 --coff-load-config` prints it under (it prints only some).
  std::string readobj_key;
  /// Where the field lies in PE32 and PE32+, from the start of the structure.
  uint64_t pe32_offset, pe64_offset;
  unsigned pe32_width, pe64_width;
  /// Up to SecurityCookie: read as 0 when the structure's size does not cover it.
  bool plain;
  /// Part of the code-integrity record, present only as a whole.
  bool code_integrity;
  std::function<std::optional<uint64_t>(const QUOR::PE::LoadConfiguration&)> get;
};

struct PlacedField {
  const LoadConfigField* field;
  uint64_t offset;
  unsigned width;
};

/// Every field, in the order of the list.
const std::vector<LoadConfigField>& load_config_fields();
/// Every field with its offset, in the PE32 or PE32+ order.
std::vector<PlacedField> load_config_layout(bool pe32_plus);
/// The size of the whole structure as this library knows it.
uint64_t load_config_full_size(bool pe32_plus);
/// The offset of the field `name` in the form.
uint64_t load_config_offset(bool pe32_plus, const std::string& name);

/// What the parser must report for `field` when the structure's bytes are `bytes` (as
/// far as the file holds them) and its Size field says `declared_size`.
std::optional<uint64_t> expected_field(const PlacedField& field, const std::vector<uint8_t>& bytes,
                                       uint64_t declared_size, bool pe32_plus);

/// C source of a program defining a load configuration (`_load_config_used`) of
/// `declared` bytes whose fields hold the values of `bytes`; with `chpe` the CHPE
/// metadata pointer leads to real metadata.
std::string load_config_source(bool pe32_plus, bool chpe, uint64_t declared,
                               const std::vector<uint8_t>& bytes);

}  // namespace quor_pe_test
