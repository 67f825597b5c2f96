// quor_pe_fixtures [--crafted] OUT_DIR: writes the PE images the QUOR tests make (crafted ones,
// and real ones where the toolchains are there) into OUT_DIR, with expected.properties
// saying what each holds: from the library's field list for the load configurations
// and the CHPE metadata, from llvm-readobj-14 for the function tables of the real
// images, and as the library records them for the crafted ARM64 function table. The
// bridge's JVM tests run it once per JVM, into a folder of their own.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "PE/crafted.hpp"
#include "PE/fixtures.hpp"
#include "PE/load_config_fields.hpp"
#include "PE/toolchain.hpp"
#include "QUOR/PE.hpp"
#include "common/readobj.hpp"
#include "common/toolchain.hpp"
#include "pe/java_names.hpp"

namespace quor_pe_test {
namespace {

using namespace quor_test::support;

class Fixtures {
 public:
  explicit Fixtures(std::string dir) : dir_(std::move(dir)) {}

  /// Writes `bytes` as the image `name`, lists it, and returns its path.
  std::string image(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    set(name + ".path", path);
    return path;
  }
  /// Copies the scratch file `from` (made by a toolchain) as the image `name`; empty
  /// when the toolchain made none.
  std::string copy(const std::string& name, const std::string& from) {
    return from.empty() ? std::string() : image(name, read_bytes(from));
  }

  void set(const std::string& key, const std::string& value) {
    lines_ << key << '=' << value << '\n';
  }
  void set(const std::string& key, uint64_t value) { set(key, std::to_string(value)); }
  void set(const std::string& key, const std::optional<uint64_t>& value) {
    set(key, value ? std::to_string(*value) : std::string("absent"));
  }

  bool write() const {
    std::ofstream out(dir_ + "/expected.properties");
    out << lines_.str();
    return static_cast<bool>(out);
  }

 private:
  std::string dir_;
  std::ostringstream lines_;
};

/// The getter of quor.pe.LoadConfiguration (or quor.pe.CodeIntegrity) that reads `field`.
std::string java_getter_of(const LoadConfigField& field) {
  if (!field.code_integrity) {
    return quor_jni::pe::java_getter_name(field.name, quor_jni::pe::kLoadConfigurationNames);
  }
  return quor_jni::pe::java_getter_name(field.name.substr(field.name.find('.') + 1),
                                        quor_jni::pe::kCodeIntegrityNames);
}

/// Every Java getter of the load configuration and its code-integrity record, with
/// what the field list says `structure` holds.
void expect_load_config(Fixtures& f, const std::string& name, const std::vector<uint8_t>& structure,
                        bool pe32_plus, bool skip_chpe_pointer = false) {
  const uint64_t declared = get(structure, 0, 4);
  for (const auto& field : load_config_layout(pe32_plus)) {
    if (skip_chpe_pointer && field.field->name == "chpe_metadata_pointer") continue;
    const std::string owner = field.field->code_integrity ? "CodeIntegrity." : "";
    const std::string getter = java_getter_of(*field.field);
    f.set(name + "." + owner + getter, expected_field(field, structure, declared, pe32_plus));
  }
}

/// Load configurations whose Size ends at chosen fields, in both forms: every Java
/// getter with what the field list says the structure holds; and the getters of the
/// structure and of its code-integrity record in field order.
void load_configurations(Fixtures& f) {
  size_t in_structure = 0, in_record = 0;
  for (const auto& placed : load_config_layout(true)) {
    const auto& field = *placed.field;
    const std::string key = field.code_integrity ? "ci.getter." + std::to_string(in_record++)
                                                 : "lc.getter." + std::to_string(in_structure++);
    f.set(key, java_getter_of(field));
  }
  for (const auto& row : load_config_rows()) {
    for (bool pe32_plus : {false, true}) {
      const std::string name = std::string("lc-") + row.name + (pe32_plus ? "-pe32plus" : "-pe32");
      const auto structure = row.structure(pe32_plus);
      f.image(name, build(with_load_config(pe32_plus, structure)));
      expect_load_config(f, name, structure, pe32_plus);
    }
  }
}

/// Images linked by clang + lld-link with a load configuration of a chosen size; the
/// x86-64 one with ARM64 metadata, as a linked ARM64EC image has.
void linked_load_configurations(Fixtures& f) {
  struct Row {
    const char* arch;
    bool pe32_plus;
    const char* end_after;
    bool chpe;
  } rows[] = {
      {"aarch64", true, "uma_function_pointers", true},
      {"x86_64", true, "uma_function_pointers", true},
      {"i686", false, "se_handler_count", false},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> bytes(load_config_full_size(row.pe32_plus));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 0x85);
    put32(bytes, 0, load_config_offset(row.pe32_plus, row.end_after) + (row.pe32_plus ? 8 : 4));
    const std::string name = std::string("linked-lc-") + row.arch;
    const std::string path = f.copy(
        name, msvc_image(name + ".exe", row.arch,
                         load_config_source(row.pe32_plus, row.chpe, get(bytes, 0, 4), bytes)));
    if (path.empty()) continue;
    expect_load_config(f, name, bytes, row.pe32_plus, row.chpe);
    if (row.chpe) {
      f.set(name + ".kind", "arm64");
      f.set(name + ".version", uint64_t{2});
      for (unsigned i = 0; i < 22; ++i)
        f.set(name + ".field." + std::to_string(i), uint64_t{0x80000100u + i});
    }
  }
}

/// The entries of a crafted function table as the library records them.
void library_entries(Fixtures& f, const std::string& name, const std::vector<uint8_t>& bytes) {
  using namespace QUOR::PE;
  auto binary = Parser::parse(bytes);
  if (!binary) return;
  auto entries = binary->exceptions();
  f.set(name + ".entries", uint64_t{entries.size()});
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string key = name + ".entry." + std::to_string(i);
    const ExceptionInfo& e = entries[i];
    f.set(key + ".rva", uint64_t{e.rva()});
    f.set(key + ".offset", uint64_t{e.offset()});
    if (e.arch() == ExceptionInfo::ARCH::X86_64) {
      f.set(key + ".class", "RuntimeFunctionX64");
      continue;
    }
    const auto& arm64 = static_cast<const RuntimeFunctionAArch64&>(e);
    f.set(key + ".length", uint64_t{arm64.length()});
    using Flag = RuntimeFunctionAArch64::PACKED_FLAGS;
    if (arm64.flag() == Flag::RESERVED) {
      f.set(key + ".class", "none");
    } else if (arm64.flag() != Flag::UNPACKED) {
      f.set(key + ".class", "PackedFunction");
    } else {
      const auto& u = static_cast<const unwind_aarch64::UnpackedFunction&>(e);
      f.set(key + ".class", "UnpackedFunction");
      f.set(key + ".xdata", uint64_t{u.xdata_rva()});
      f.set(key + ".scopes", uint64_t{u.epilog_scopes().size()});
      f.set(key + ".extended", uint64_t{u.is_extended()});
      f.set(key + ".scopesOffset", u.epilog_scopes_offset());
      f.set(key + ".codesOffset", u.unwind_code_offset());
      f.set(key + ".handlerOffset", u.exception_handler_offset());
      std::ostringstream codes;
      for (uint8_t b : u.unwind_code()) codes << static_cast<int>(static_cast<int8_t>(b)) << ' ';
      f.set(key + ".codes", codes.str());
    }
  }
}

/// Hybrid images: the metadata's form, version and fields; and the Java getters of the
/// ARM64 form in field order.
void hybrids(Fixtures& f) {
  size_t index = 0;
#define QUOR_PE_CHPE_ARM64_FIELD(name)             \
  f.set("arm64.getter." + std::to_string(index++), \
        quor_jni::pe::java_getter_name(#name, quor_jni::pe::kCHPEMetadataARM64Names));
#include "QUOR/PE/CHPEMetadataARM64.def"
  for (const auto& h : hybrid_rows()) {
    const std::string name = std::string("chpe-") + h.name;
    f.image(name, hybrid_image_bytes(h.hybrid));
    f.set(name + ".kind", h.hybrid.machine == 0x14c ? "x86" : "arm64");
    f.set(name + ".version", uint64_t{h.hybrid.version});
    for (size_t i = 0; i < QUOR::PE::CHPEMetadataARM64::NB_FIELDS; ++i) {
      f.set(name + ".field." + std::to_string(i),
            uint64_t{i < h.fields_read ? chpe_field_value(i) : 0});
    }
  }
}

/// The function table of a real image as llvm-readobj-14 --unwind prints it: each
/// entry's class and RVA, and for ARM64 its length and .xdata record.
void function_table(Fixtures& f, const std::string& name, const std::string& path) {
  auto header = readobj_blocks(readobj("--file-headers", path).text, "ImageOptionalHeader");
  const auto functions = readobj_blocks(readobj("--unwind", path).text, "RuntimeFunction");
  if (header.size() != 1) return;
  const uint64_t base = readobj_number(header[0]["ImageBase"]);
  // Where the table lies in the file: the one value llvm-readobj does not print.
  auto binary = QUOR::PE::Parser::parse(path);
  if (!binary) return;
  const uint64_t table =
      binary->rva_to_offset(readobj_number(header[0]["ExceptionTableRVA"])).value_or(0);
  f.set(name + ".imagebase", base);
  f.set(name + ".entries", uint64_t{functions.size()});
  for (size_t i = 0; i < functions.size(); ++i) {
    auto fn = functions[i];
    const std::string key = name + ".entry." + std::to_string(i);
    if (fn.count("StartAddress")) {
      f.set(key + ".class", "RuntimeFunctionX64");
      f.set(key + ".rva", readobj_number(fn["StartAddress"]) - base);
      f.set(key + ".offset", table + 12 * i);
      continue;
    }
    f.set(key + ".rva", readobj_number(fn["Function"]) - base);
    f.set(key + ".offset", table + 8 * i);
    f.set(key + ".length", readobj_number(fn["FunctionLength"]));
    if (fn.count("ExceptionRecord") == 0) {
      f.set(key + ".class", "PackedFunction");
      continue;
    }
    f.set(key + ".class", "UnpackedFunction");
    f.set(key + ".xdata", readobj_number(fn["ExceptionRecord"]) - base);
    f.set(key + ".codes", readobj_number(fn["ByteCodeLength"]));
    f.set(key + ".scopes",
          readobj_number(fn["EpiloguePacked"]) == 1 ? 0 : readobj_number(fn["EpilogueScopes"]));
    f.set(key + ".handler", uint64_t{fn.count("Routine")});
  }
}

void real_images(Fixtures& f) {
  if (!have(tool::llvm_readobj)) return;
  const std::string x64 = f.copy("mingw-x64", mingw_image("x64.exe", true, kMingwSource));
  if (!x64.empty()) function_table(f, "mingw-x64", x64);
  f.copy("mingw-x86", mingw_image("x86.exe", false, kMingwSource));
  const std::string arm64 = f.copy("clang-arm64", msvc_image("arm64.exe", "aarch64", kArm64Source));
  if (!arm64.empty()) function_table(f, "clang-arm64", arm64);
}

}  // namespace
}  // namespace quor_pe_test

int main(int argc, char** argv) {
  // --crafted: only the images made without a toolchain (quick, for the benchmark).
  const bool crafted_only = argc == 3 && std::string(argv[1]) == "--crafted";
  if (argc != 2 && !crafted_only) {
    std::cerr << "usage: quor_pe_fixtures [--crafted] OUT_DIR\n";
    return 2;
  }
  quor_pe_test::Fixtures fixtures(argv[argc - 1]);
  quor_pe_test::load_configurations(fixtures);
  quor_pe_test::hybrids(fixtures);
  const auto functions = quor_pe_test::arm64_functions_image();
  fixtures.image("arm64-functions", functions);
  quor_pe_test::library_entries(fixtures, "arm64-functions", functions);
  if (!crafted_only) {
    quor_pe_test::linked_load_configurations(fixtures);
    quor_pe_test::real_images(fixtures);
  }
  return fixtures.write() ? 0 : 1;
}
