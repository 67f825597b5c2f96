// CHPE metadata of crafted hybrid images: the form follows the machine, the fields
// follow the version and what the file holds.
#include <gtest/gtest.h>

#include "PE/crafted.hpp"
#include "PE/fixtures.hpp"
#include "PE/load_config_fields.hpp"
#include "QUOR/PE.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;

// The ARM64 accessors in the order of the structure's fields.
using Arm64Getter = uint32_t (CHPEMetadataARM64::*)() const;
// The .def file expands to one member pointer per field, so index i here is the field whose
// crafted value is chpe_field_value(i).
const Arm64Getter kArm64Getters[] = {
#define QUOR_PE_CHPE_ARM64_FIELD(name) &CHPEMetadataARM64::name,
#include "QUOR/PE/CHPEMetadataARM64.def"
};
// Stops the build if the field list and NB_FIELDS drift apart; the loop below indexes the array up
// to NB_FIELDS.
static_assert(std::size(kArm64Getters) == CHPEMetadataARM64::NB_FIELDS);

std::unique_ptr<QUOR::PE::Binary> hybrid_image(const Hybrid& h) {
  return Parser::parse(hybrid_image_bytes(h));
}

// Goes through the shared rows and reads every ARM64 accessor by position, so two accessors
// swapped in the parser would show up as wrong values.
TEST(CHPEMetadata, ARM64FieldsComeInStructureOrder) {
  for (const auto& row : hybrid_rows()) {
    if (row.hybrid.machine == 0x14c) continue;  // the x86 form: below
    SCOPED_TRACE(row.name);
    auto binary = hybrid_image(row.hybrid);
    ASSERT_NE(binary, nullptr);
    const CHPEMetadata* metadata = binary->load_configuration()->chpe_metadata();
    ASSERT_NE(metadata, nullptr);
    // The static_cast below is unchecked, so the kind has to be settled first.
    ASSERT_EQ(metadata->kind(), CHPEMetadata::KIND::ARM64);
    EXPECT_EQ(metadata->version(), row.hybrid.version);
    const auto& arm64 = static_cast<const CHPEMetadataARM64&>(*metadata);
    for (size_t i = 0; i < CHPEMetadataARM64::NB_FIELDS; ++i) {
      // Fields the parser should not have reached must read as zero. With fields_read at 5,
      // indices 0 to 4 hold their crafted values and index 5 onwards gives 0.
      EXPECT_EQ((arm64.*kArm64Getters[i])(), i < row.fields_read ? chpe_field_value(i) : 0u)
          << "field " << i;
    }
  }
}

TEST(CHPEMetadata, X86FormForI386Images) {
  for (uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    // Only the version changes between turns, so it alone decides which fields appear. At version
    // 2, field 9 has its crafted value while field 10 still reads 0; at version 3 both are
    // present.
    auto binary = hybrid_image({0x14c, version, 11});
    ASSERT_NE(binary, nullptr);
    const CHPEMetadata* metadata = binary->load_configuration()->chpe_metadata();
    ASSERT_NE(metadata, nullptr);
    ASSERT_EQ(metadata->kind(), CHPEMetadata::KIND::X86);
    const auto& x86 = static_cast<const CHPEMetadataX86&>(*metadata);
    EXPECT_EQ(x86.version(), version);
    EXPECT_EQ(x86.chpe_code_address_range_offset(), chpe_field_value(0));
    EXPECT_EQ(x86.wowa64_dispatch_jump_function_pointer(), chpe_field_value(8));
    EXPECT_EQ(x86.compiler_iat_pointer(), version >= 2 ? chpe_field_value(9) : 0u);
    EXPECT_EQ(x86.wowa64_rdtsc_function_pointer(), version >= 3 ? chpe_field_value(10) : 0u);
  }
}

TEST(CHPEMetadata, NoneWhenThePointerLeadsNowhere) {
  // The rows differ in machine and in where the pointer leads, yet all expect the same outcome: an
  // image that parses, with no metadata.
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
    // Shows that the pointer field itself was read, so the null below comes from following it and
    // not from a load configuration that was too short.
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
    // The stride tells the tables apart: x64 entries take 12 bytes, ARM64 ones 8. The second entry
    // must therefore sit 12 bytes after the first.
    EXPECT_EQ(entries[i].offset(), DATA_OFFSET + FUNCTIONS_AT + 12 * i);
    EXPECT_EQ(static_cast<const RuntimeFunctionX64&>(entries[i]).size(), 0x40u);
  }
}

}  // namespace
}  // namespace quor_pe_test
