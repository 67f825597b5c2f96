// CHPE metadata of crafted hybrid images: the form follows the machine, the fields
// follow the version and what the file holds.
#include <gtest/gtest.h>

#include "PE/crafted.hpp"
#include "PE/load_config_fields.hpp"
#include "QUOR/PE.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;

constexpr uint32_t METADATA_AT = 0x200;  // in the data section

// The ARM64 accessors in the order of the structure's fields.
using Arm64Getter = uint32_t (CHPEMetadataARM64::*)() const;
const Arm64Getter kArm64Getters[] = {
    &CHPEMetadataARM64::code_map,
    &CHPEMetadataARM64::code_map_count,
    &CHPEMetadataARM64::code_ranges_to_entrypoints,
    &CHPEMetadataARM64::redirection_metadata,
    &CHPEMetadataARM64::os_arm64x_dispatch_call_no_redirect,
    &CHPEMetadataARM64::os_arm64x_dispatch_ret,
    &CHPEMetadataARM64::os_arm64x_dispatch_call,
    &CHPEMetadataARM64::os_arm64x_dispatch_icall,
    &CHPEMetadataARM64::os_arm64x_dispatch_icall_cfg,
    &CHPEMetadataARM64::alternate_entry_point,
    &CHPEMetadataARM64::auxiliary_iat,
    &CHPEMetadataARM64::code_ranges_to_entry_points_count,
    &CHPEMetadataARM64::redirection_metadata_count,
    &CHPEMetadataARM64::get_x64_information_function_pointer,
    &CHPEMetadataARM64::set_x64_information_function_pointer,
    &CHPEMetadataARM64::extra_rfe_table,
    &CHPEMetadataARM64::extra_rfe_table_size,
    &CHPEMetadataARM64::os_arm64x_dispatch_fptr,
    &CHPEMetadataARM64::auxiliary_iat_copy,
    &CHPEMetadataARM64::auxiliary_delay_import,
    &CHPEMetadataARM64::auxiliary_delay_import_copy,
    &CHPEMetadataARM64::bitfield_info,
};
static_assert(sizeof(kArm64Getters) / sizeof(kArm64Getters[0]) == CHPEMetadataARM64::NB_FIELDS);

uint32_t field_value(size_t i) {
  return 0x80000000u | static_cast<uint32_t>((i + 1) * 0x01010111u);
}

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

constexpr uint32_t FUNCTIONS_AT = 0x300;  // in the data section, after the metadata

std::unique_ptr<QUOR::PE::Binary> hybrid_image(const Hybrid& h) {
  const bool pe32_plus = h.machine != 0x14c;
  CraftedImage image;
  image.pe32_plus = pe32_plus;
  image.machine = h.machine;
  image.imagebase = pe32_plus ? 0x180000000 : 0x10000000;
  const uint64_t lc_size = load_config_full_size(pe32_plus);
  put32(image.data, 0, lc_size);
  for (const auto& field : load_config_layout(pe32_plus)) {
    if (std::string(field.field->name) == "chpe_metadata_pointer") {
      put(image.data, field.offset, image.imagebase + DATA_RVA + METADATA_AT + h.pointer_shift,
          field.width);
    }
  }
  image.data.resize(METADATA_AT);
  put32(image.data, METADATA_AT, h.version);
  for (size_t i = 0; i < h.fields_in_file; ++i)
    put32(image.data, METADATA_AT + 4 + 4 * i, field_value(i));
  if (h.with_x64_functions) {
    const uint32_t functions[2][3] = {{0x2000, 0x2040, 0}, {0x2040, 0x2080, 0}};
    for (size_t i = 0; i < 2; ++i) {
      for (size_t w = 0; w < 3; ++w)
        put32(image.data, FUNCTIONS_AT + 12 * i + 4 * w, functions[i][w]);
    }
    image.directories[3] = {DATA_RVA + FUNCTIONS_AT, 24};
  }
  image.directories[10] = {DATA_RVA, static_cast<uint32_t>(lc_size)};
  return Parser::parse(build(image));
}

TEST(CHPEMetadata, ARM64FieldsComeInStructureOrder) {
  struct Row {
    const char* what;
    Hybrid hybrid;
    size_t fields_read;  // the fields that hold their value; the others read 0
  } rows[] = {
      {"ARM64, version 2", {0xaa64, 2, 22}, 22},
      {"ARM64EC, version 2", {0xa641, 2, 22}, 22},
      {"ARM64X, version 3", {0xa64e, 3, 22}, 22},
      {"x86-64 header, as linked ARM64EC images have", {0x8664, 2, 22}, 22},
      {"version 1 leaves out the last three", {0xaa64, 1, 22}, 19},
      {"the file ends after field 7", {0xaa64, 2, 7}, 7},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto binary = hybrid_image(row.hybrid);
    ASSERT_NE(binary, nullptr);
    const CHPEMetadata* metadata = binary->load_configuration()->chpe_metadata();
    ASSERT_NE(metadata, nullptr);
    ASSERT_EQ(metadata->kind(), CHPEMetadata::KIND::ARM64);
    EXPECT_EQ(metadata->version(), row.hybrid.version);
    const auto& arm64 = static_cast<const CHPEMetadataARM64&>(*metadata);
    for (size_t i = 0; i < CHPEMetadataARM64::NB_FIELDS; ++i) {
      EXPECT_EQ((arm64.*kArm64Getters[i])(), i < row.fields_read ? field_value(i) : 0u)
          << "field " << i;
    }
  }
}

TEST(CHPEMetadata, X86FormForI386Images) {
  for (uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    auto binary = hybrid_image({0x14c, version, 11});
    ASSERT_NE(binary, nullptr);
    const CHPEMetadata* metadata = binary->load_configuration()->chpe_metadata();
    ASSERT_NE(metadata, nullptr);
    ASSERT_EQ(metadata->kind(), CHPEMetadata::KIND::X86);
    const auto& x86 = static_cast<const CHPEMetadataX86&>(*metadata);
    EXPECT_EQ(x86.version(), version);
    EXPECT_EQ(x86.chpe_code_address_range_offset(), field_value(0));
    EXPECT_EQ(x86.wowa64_dispatch_jump_function_pointer(), field_value(8));
    EXPECT_EQ(x86.compiler_iat_pointer(), version >= 2 ? field_value(9) : 0u);
    EXPECT_EQ(x86.wowa64_rdtsc_function_pointer(), version >= 3 ? field_value(10) : 0u);
  }
}

TEST(CHPEMetadata, NoneWhenThePointerLeadsNowhere) {
  struct Row {
    const char* what;
    Hybrid hybrid;
  } rows[] = {
      {"x86-64 image, pointer past the file", {0x8664, 2, 22, 0x100000}},
      {"x86-64 image, version word cut by the end of the file", {0x8664, 2, 0, 2}},
      {"pointer past the file", {0xaa64, 2, 22, 0x100000}},
      {"pointer below the image base", {0xaa64, 2, 22, -0x80000000ll}},
      {"version word cut by the end of the file", {0xaa64, 2, 0, 2}},
      {"ARMNT image: no CHPE form", {0x1c4, 2, 22}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto binary = hybrid_image(row.hybrid);
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(binary->load_configuration(), nullptr);
    EXPECT_TRUE(binary->load_configuration()->chpe_metadata_pointer().has_value());
    EXPECT_EQ(binary->load_configuration()->chpe_metadata(), nullptr);
  }
}

TEST(CHPEMetadata, Arm64ecImagesKeepTheirX64FunctionTable) {
  // The directory holds the x64 table; the ARM64 one is what the metadata's extra
  // RFE fields locate.
  Hybrid arm64ec{0x8664, 2, 22};
  arm64ec.with_x64_functions = true;
  auto binary = hybrid_image(arm64ec);
  ASSERT_NE(binary, nullptr);
  ASSERT_NE(binary->load_configuration()->chpe_metadata(), nullptr);
  EXPECT_EQ(binary->load_configuration()->chpe_metadata()->kind(), CHPEMetadata::KIND::ARM64);
  auto entries = binary->exceptions();
  ASSERT_EQ(entries.size(), 2u);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].arch(), ExceptionInfo::ARCH::X86_64);
    EXPECT_EQ(entries[i].offset(), DATA_OFFSET + FUNCTIONS_AT + 12 * i);
    EXPECT_EQ(static_cast<const RuntimeFunctionX64&>(entries[i]).size(), 0x40u);
  }
}

}  // namespace
}  // namespace quor_pe_test
