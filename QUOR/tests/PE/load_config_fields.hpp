#pragma once
// The fields of the load configuration as the PE format lays them out, each with the
// accessor that reads it and the key llvm-readobj-14 prints it under. Both the crafted
// and the toolchain tests compare the parser's fields against this one table.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QUOR/PE/LoadConfiguration.hpp"

namespace quor_pe_test {

struct LoadConfigField {
  const char* name;
  /// The key of `llvm-readobj-14 --coff-load-config`; null when it prints no such line.
  const char* readobj_key;
  /// 2, 4 or 8; 0 for the pointer-sized fields (4 in PE32, 8 in PE32+).
  unsigned width;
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

/// Every field with its offset, in the PE32 or PE32+ order.
std::vector<PlacedField> load_config_layout(bool pe32_plus);
/// The size of the whole structure as this library knows it.
uint64_t load_config_full_size(bool pe32_plus);

/// What the parser must report for `field` when the structure's bytes are `bytes` (as
/// far as the file holds them) and its Size field says `declared_size`.
std::optional<uint64_t> expected_field(const PlacedField& field, const std::vector<uint8_t>& bytes,
                                       uint64_t declared_size, bool pe32_plus);

/// C source of a program defining a load configuration (`_load_config_used`) of
/// `declared` bytes whose fields hold the values of `bytes`; on ARM64 the CHPE metadata
/// pointer leads to real metadata.
std::string load_config_source(bool pe32_plus, bool arm64, uint64_t declared,
                               const std::vector<uint8_t>& bytes);

}  // namespace quor_pe_test
