// The load configuration of crafted images: every field against the layout table, for
// structures of every interesting length, in PE32 and PE32+.
#include <gtest/gtest.h>

#include <string>

#include "PE/crafted.hpp"
#include "PE/load_config_fields.hpp"
#include "QUOR/PE.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;

/// Bytes where every field differs from its neighbours, top bits included.
std::vector<uint8_t> pattern(uint64_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 0x81);
  return bytes;
}

CraftedImage with_load_config(bool pe32_plus, const std::vector<uint8_t>& structure) {
  CraftedImage image;
  image.pe32_plus = pe32_plus;
  image.machine = pe32_plus ? 0x8664 : 0x14c;
  image.imagebase = pe32_plus ? 0x140000000 : 0x400000;
  image.directories[10] = {DATA_RVA, static_cast<uint32_t>(structure.size())};
  image.data = structure;
  return image;
}

struct Row {
  const char* what;
  /// The Size field, and how many bytes of the structure the file holds, each as a
  /// function of the PE form.
  uint64_t (*declared)(bool pe32_plus);
  uint64_t (*in_file)(bool pe32_plus);
};

const Row kRows[] = {
    {"ends right after SEHandlerCount",
     [](bool p) { return load_config_offset(p, "se_handler_count") + (p ? 8 : 4); },
     load_config_full_size},
    {"ends inside the code-integrity record",
     [](bool p) { return load_config_offset(p, "code_integrity.flags") + 6; },
     load_config_full_size},
    {"ends before SecurityCookie",
     [](bool p) { return load_config_offset(p, "security_cookie") + 2; }, load_config_full_size},
    {"whole", load_config_full_size, load_config_full_size},
    {"Size larger than the file", [](bool) -> uint64_t { return 0x1000; },
     [](bool p) { return load_config_full_size(p) - 11; }},
    {"Size with the top bit set", [](bool) -> uint64_t { return 0x80000000; },
     load_config_full_size},
    {"Size below its own field", [](bool) -> uint64_t { return 2; }, load_config_full_size},
};

TEST(LoadConfiguration, EveryFieldFollowsTheDeclaredSizeAndTheFile) {
  for (const Row& row : kRows) {
    for (bool pe32_plus : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (pe32_plus ? " (PE32+)" : " (PE32)"));
      auto structure = pattern(row.in_file(pe32_plus));
      put32(structure, 0, row.declared(pe32_plus));
      auto binary = Parser::parse(build(with_load_config(pe32_plus, structure)));
      ASSERT_NE(binary, nullptr);
      const auto* lc = binary->load_configuration();
      ASSERT_NE(lc, nullptr);
      for (const auto& field : load_config_layout(pe32_plus)) {
        EXPECT_EQ(field.field->get(*lc),
                  expected_field(field, structure, row.declared(pe32_plus), pe32_plus))
            << field.field->name << " at 0x" << std::hex << field.offset;
      }
    }
  }
}

TEST(LoadConfiguration, KeepsTopBitsAndFullWidths) {
  const bool pe32_plus = true;
  auto structure = pattern(load_config_full_size(pe32_plus));
  put32(structure, 0, 0x80000000);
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
  const auto structure = pattern(load_config_full_size(true));
  struct Case {
    const char* what;
    void (*change)(CraftedImage&);
  } cases[] = {
      {"RVA 0", [](CraftedImage& i) { i.directories[10].first = 0; }},
      {"RVA outside every section", [](CraftedImage& i) { i.directories[10].first = 0x9000; }},
      {"Size not in the file",
       [](CraftedImage& i) {
         i.directories[10].first = DATA_RVA + static_cast<uint32_t>(i.data.size()) - 2;
       }},
      {"table too short for entry 10", [](CraftedImage& i) { i.number_of_rva_and_sizes = 10; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CraftedImage image = with_load_config(true, structure);
    c.change(image);
    auto binary = Parser::parse(build(image));
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->load_configuration(), nullptr);
  }
  auto short_table = with_load_config(true, structure);
  short_table.number_of_rva_and_sizes = 10;
  auto binary = Parser::parse(build(short_table));
  EXPECT_EQ(binary->data_directory(DataDirectory::TYPES::LOAD_CONFIG_TABLE), nullptr);
  EXPECT_NE(binary->data_directory(DataDirectory::TYPES::TLS_TABLE), nullptr);
}

TEST(LoadConfiguration, ParserOptionsLeaveOutWhatTheyName) {
  auto structure = pattern(load_config_full_size(true));
  put32(structure, 0, static_cast<uint32_t>(structure.size()));
  const auto bytes = build(with_load_config(true, structure));

  QUOR::PE::ParserConfig no_integrity;
  no_integrity.parse_code_integrity = false;
  auto binary = Parser::parse(bytes, no_integrity);
  ASSERT_NE(binary->load_configuration(), nullptr);
  EXPECT_EQ(binary->load_configuration()->code_integrity(), nullptr);
  EXPECT_TRUE(binary->load_configuration()->guard_address_taken_iat_entry_table().has_value());

  QUOR::PE::ParserConfig no_load_config;
  no_load_config.parse_load_config = false;
  binary = Parser::parse(bytes, no_load_config);
  EXPECT_EQ(binary->load_configuration(), nullptr);
  EXPECT_NE(binary->data_directory(DataDirectory::TYPES::LOAD_CONFIG_TABLE), nullptr);
}

}  // namespace
}  // namespace quor_pe_test
