#pragma once
// The PE images of the parser tests, shared with the bridge's JVM tests (through
// quor_pe_fixtures): crafted load configurations, hybrid images with CHPE metadata,
// an ARM64 function table of every entry form, and the C sources of the real images
// (the load configurations linked in come from load_config_fields.hpp).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PE/crafted.hpp"

namespace quor_pe_test {

// ---- Load configurations

/// Bytes where every field differs from its neighbours, top bits included.
std::vector<uint8_t> load_config_pattern(uint64_t size);
/// An image whose directory 10 leads to `structure`, in the data section.
CraftedImage with_load_config(bool pe32_plus, const std::vector<uint8_t>& structure);

struct LoadConfigRow {
  const char* name;  // a file-name slug
  const char* what;
  /// The structure as the file holds it, its Size field included.
  std::vector<uint8_t> (*structure)(bool pe32_plus);
};
/// Structures whose Size (or the file) ends at chosen places, and one whose fields
/// have their top bits set.
const std::vector<LoadConfigRow>& load_config_rows();

// ---- CHPE metadata

constexpr uint32_t METADATA_AT = 0x200;   // in the data section
constexpr uint32_t FUNCTIONS_AT = 0x300;  // in the data section, after the metadata

/// The value of metadata field `i` in the hybrid images: distinct, top bit set.
uint32_t chpe_field_value(size_t i);

struct Hybrid {
  uint16_t machine;
  uint32_t version;
  /// Metadata fields written to the file (the file ends after them).
  size_t fields_in_file;
  /// What the load configuration's pointer holds, relative to the metadata's address.
  int64_t pointer_shift = 0;
  /// Two x86-64 function-table entries after the metadata.
  bool with_x64_functions = false;
};
std::vector<uint8_t> hybrid_image_bytes(const Hybrid& h);

struct HybridRow {
  const char* name;  // a file-name slug
  Hybrid hybrid;
  size_t fields_read;  // the fields that hold their value; the others read 0
};
/// ARM64, ARM64EC (x86-64 header) and x86 images whose metadata parses.
const std::vector<HybridRow>& hybrid_rows();

// ---- Function tables

constexpr uint32_t XDATA_NO_CODES = 0x100;
constexpr uint32_t XDATA_EXTENDED = 0x110;
constexpr uint32_t XDATA_HANDLER = 0x140;
/// An ARM64 image whose table holds, in file order (begin addresses not sorted): a
/// reserved flag-3 entry, packed (flag 1) and fragment (flag 2) entries, unpacked ones
/// without codes, with an extended header, with a handler, and one whose .xdata is
/// outside the file.
std::vector<uint8_t> arm64_functions_image();

// ---- Real images

/// C source for mingw-w64: a leaf and a framed function.
extern const char* const kMingwSource;
/// C source for clang + lld-link ARM64: packed records for simple frames, unpacked ones
/// with epilog scopes, and one with an exception handler.
extern const char* const kArm64Source;

}  // namespace quor_pe_test
