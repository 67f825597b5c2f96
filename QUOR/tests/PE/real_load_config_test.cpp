// Load configurations of chosen sizes, linked in by defining _load_config_used, in
// ARM64, x86-64 (PE32+) and i386 (PE32) images; cross-checked against
// llvm-readobj-14 --coff-load-config and against the values the source gives.
#include <gtest/gtest.h>

#include "PE/crafted.hpp"
#include "PE/load_config_fields.hpp"
#include "PE/toolchain.hpp"
#include "QUOR/PE.hpp"
#include "common/readobj.hpp"
#include "common/toolchain.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;
using namespace quor_test::support;

TEST(RealFiles, LoadConfigurationsOfChosenSizes) {
  if (!have(tool::llvm_readobj)) GTEST_SKIP() << "llvm-readobj-14 missing";
  struct Row {
    const char* arch;
    bool pe32_plus;
    const char* end_after;  // the last field the Size covers
    bool chpe;              // whether CHPEMetadataPointer leads to metadata
  } rows[] = {
      {"aarch64", true, "uma_function_pointers", true},
      {"aarch64", true, "se_handler_count", true},
      {"x86_64", true, "code_integrity.catalog", false},
      {"x86_64", true, "guard_eh_continuation_count", false},
      // What a linked ARM64EC image looks like: x86-64 in the file header, ARM64
      // metadata behind the pointer.
      {"x86_64", true, "uma_function_pointers", true},
      {"i686", false, "uma_function_pointers", false},
      {"i686", false, "se_handler_count", false},
      {"i686", false, "code_integrity.catalog", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.arch) + " up to " + row.end_after);
    const bool chpe = row.chpe;
    std::vector<uint8_t> bytes(load_config_full_size(row.pe32_plus));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 0x85);
    uint64_t declared = 0;
    for (const auto& f : load_config_layout(row.pe32_plus)) {
      if (std::string(f.field->name) == row.end_after) declared = f.offset + f.width;
    }
    const std::string path = msvc_image(
        std::string("lc-") + row.arch + "-" + row.end_after + (chpe ? "-chpe" : "") + ".exe",
        row.arch, load_config_source(row.pe32_plus, chpe, declared, bytes));
    if (path.empty()) GTEST_SKIP() << "clang or lld-link missing";
    auto binary = Parser::parse(path);
    ASSERT_NE(binary, nullptr);
    const auto* lc = binary->load_configuration();
    ASSERT_NE(lc, nullptr);

    auto oracle =
        readobj_blocks(readobj("--coff-load-config --file-headers", path).text, "LoadConfig");
    ASSERT_EQ(oracle.size(), 1u);
    auto header = readobj_blocks(readobj("--file-headers", path).text, "DataDirectory");
    ASSERT_EQ(header.size(), 1u);
    const auto* dir = binary->data_directory(DataDirectory::TYPES::LOAD_CONFIG_TABLE);
    EXPECT_EQ(dir->RVA(), readobj_number(header[0]["LoadConfigTableRVA"]));
    EXPECT_EQ(dir->size(), readobj_number(header[0]["LoadConfigTableSize"]));

    size_t compared = 0;
    for (const auto& field : load_config_layout(row.pe32_plus)) {
      SCOPED_TRACE(field.field->name);
      const auto ours = field.field->get(*lc);
      if (chpe && field.field->name == "chpe_metadata_pointer") continue;
      EXPECT_EQ(ours, expected_field(field, bytes, declared, row.pe32_plus));
      // llvm-readobj-14 lays out the PE32 form with these two the other way round.
      std::string k = field.field->readobj_key;
      if (!row.pe32_plus && k == "ProcessHeapFlags")
        k = "ProcessAffinityMask";
      else if (!row.pe32_plus && k == "ProcessAffinityMask")
        k = "ProcessHeapFlags";
      // What it prints must agree; it prints less than the size covers.
      auto it = oracle[0].find(k);
      if (it != oracle[0].end()) {
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(*ours, readobj_number(it->second));
        ++compared;
      }
    }
    // It prints at least every plain field.
    EXPECT_GE(compared, 18u);

    if (chpe && lc->chpe_metadata_pointer()) {
      EXPECT_EQ(*lc->chpe_metadata_pointer(), readobj_number(oracle[0]["CHPEMetadataPointer"]));
      const CHPEMetadata* metadata = lc->chpe_metadata();
      ASSERT_NE(metadata, nullptr);
      ASSERT_EQ(metadata->kind(), CHPEMetadata::KIND::ARM64);
      EXPECT_EQ(metadata->version(), 2u);
      const auto& fields = static_cast<const CHPEMetadataARM64&>(*metadata).fields();
      for (unsigned i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i], 0x80000100u + i);
    } else {
      EXPECT_EQ(lc->chpe_metadata(), nullptr);
    }
  }
}

}  // namespace
}  // namespace quor_pe_test
