// The load configuration of crafted images: every field against the layout table, for
// structures of every interesting length, in PE32 and PE32+.
#include <gtest/gtest.h>

#include <string>

#include "PE/crafted.hpp"
#include "PE/fixtures.hpp"
#include "PE/load_config_fields.hpp"
#include "QUOR/PE.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;

TEST(LoadConfiguration, EveryFieldFollowsTheDeclaredSizeAndTheFile) {
  // Each row is tried in both forms, as the same field can lie at another offset and have another
  // width in PE32 than in PE32+.
  for (const LoadConfigRow& row : load_config_rows()) {
    for (bool pe32_plus : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (pe32_plus ? " (PE32+)" : " (PE32)"));
      const auto structure = row.structure(pe32_plus);
      // The first four bytes of the structure are its own Size field. It may differ from the
      // number of bytes the row supplies, so expected_field takes both.
      const uint64_t declared = get(structure, 0, 4);
      auto binary = Parser::parse(build(with_load_config(pe32_plus, structure)));
      ASSERT_NE(binary, nullptr);
      const auto* lc = binary->load_configuration();
      ASSERT_NE(lc, nullptr);
      for (const auto& field : load_config_layout(pe32_plus)) {
        // Both sides are std::optional, so a field that is absent and a field that reads as 0
        // count as different results.
        EXPECT_EQ(field.field->get(*lc), expected_field(field, structure, declared, pe32_plus))
            << field.field->name << " at 0x" << std::hex << field.offset;
      }
    }
  }
}

TEST(LoadConfiguration, KeepsTopBitsAndFullWidths) {
  const bool pe32_plus = true;
  auto structure = load_config_pattern(load_config_full_size(pe32_plus));
  // Only the top bit of Size is set. Read as a signed number it would be negative and seem to
  // cover no field, so this also checks that the size is compared unsigned.
  put32(structure, 0, 0x80000000);
  // Sign extension of this 16-bit value would give 0xFFFF8000 instead of 0x8000.
  put16(structure, load_config_offset(pe32_plus, "major_version"), 0x8000);
  put64(structure, load_config_offset(pe32_plus, "security_cookie"), 0xFEDCBA9876543210);
  put16(structure, load_config_offset(pe32_plus, "dynamic_value_reloctable_section"), 0xFFFF);
  put16(structure, load_config_offset(pe32_plus, "reserved2"), 0xFFFF);
  put32(structure, load_config_offset(pe32_plus, "guard_flags"), 0xFFFFFFFF);
  auto binary = Parser::parse(build(with_load_config(pe32_plus, structure)));
  ASSERT_NE(binary, nullptr);
  const auto& lc = *binary->load_configuration();
  EXPECT_EQ(lc.size(), 0x80000000u);
  EXPECT_EQ(lc.major_version(), 0x8000u);
  EXPECT_EQ(lc.security_cookie(), 0xFEDCBA9876543210u);
  EXPECT_EQ(lc.dynamic_value_reloctable_section(), 0xFFFFu);
  EXPECT_EQ(lc.reserved2(), 0xFFFFu);
  EXPECT_EQ(lc.guard_flags(), 0xFFFFFFFFu);
  EXPECT_TRUE(lc.uma_function_pointers().has_value());
}

TEST(LoadConfiguration, AbsentUnlessDirectoryTenLeadsToAReadableSize) {
  const auto structure = load_config_pattern(load_config_full_size(true));
  struct Case {
    const char* what;
    void (*change)(CraftedImage&);
  } cases[] = {
      {"RVA 0", [](CraftedImage& i) { i.directories[10].first = 0; }},
      {"RVA outside every section", [](CraftedImage& i) { i.directories[10].first = 0x9000; }},
      {"Size not in the file",
       [](CraftedImage& i) {
         // The directory points two bytes before the end of the data, so the four-byte Size field
         // starts inside the data and runs past it.
         i.directories[10].first = DATA_RVA + static_cast<uint32_t>(i.data.size()) - 2;
       }},
      {"table too short for entry 10", [](CraftedImage& i) { i.number_of_rva_and_sizes = 10; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The image is made anew for each case, so that one change does not carry over into the next.
    CraftedImage image = with_load_config(true, structure);
    c.change(image);
    auto binary = Parser::parse(build(image));
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->load_configuration(), nullptr);
  }
  auto short_table = with_load_config(true, structure);
  // Ten entries are numbers 0 to 9. TLS, number 9, is the last one present and the load
  // configuration, number 10, the first one missing, which pins the boundary from both sides.
  short_table.number_of_rva_and_sizes = 10;
  auto binary = Parser::parse(build(short_table));
  EXPECT_EQ(binary->data_directory(DataDirectory::TYPES::LOAD_CONFIG_TABLE), nullptr);
  EXPECT_NE(binary->data_directory(DataDirectory::TYPES::TLS_TABLE), nullptr);
}

TEST(LoadConfiguration, ParserOptionsLeaveOutWhatTheyName) {
  auto structure = load_config_pattern(load_config_full_size(true));
  // Size equals the real length here, so whatever is missing below is missing because of the
  // options.
  put32(structure, 0, static_cast<uint32_t>(structure.size()));
  const auto bytes = build(with_load_config(true, structure));

  QUOR::PE::ParserConfig no_integrity;
  no_integrity.parse_code_integrity = false;
  auto binary = Parser::parse(bytes, no_integrity);
  ASSERT_NE(binary->load_configuration(), nullptr);
  EXPECT_EQ(binary->load_configuration()->code_integrity(), nullptr);
  // This field lies behind the code-integrity record, so its value shows that leaving the record
  // out does not stop the fields after it from being read.
  EXPECT_TRUE(binary->load_configuration()->guard_address_taken_iat_entry_table().has_value());

  QUOR::PE::ParserConfig no_load_config;
  no_load_config.parse_load_config = false;
  binary = Parser::parse(bytes, no_load_config);
  EXPECT_EQ(binary->load_configuration(), nullptr);
  EXPECT_NE(binary->data_directory(DataDirectory::TYPES::LOAD_CONFIG_TABLE), nullptr);
}

}  // namespace
}  // namespace quor_pe_test
