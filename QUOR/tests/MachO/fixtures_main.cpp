// quor_macho_fixtures FOLDER: makes the Mach-O test files of this machine's
// toolchains (the builders the parser tests use) and copies each into FOLDER under
// its name, printing one name per line. A file the toolchain cannot make is left
// out, so that the tests that need it skip themselves. The bridge's Java tests run
// it once per JVM, into a folder of their own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "MachO/toolchain.hpp"
#include "common/toolchain.hpp"

namespace {

struct Fixture {
  const char* name;
  std::function<std::string()> make;
};

std::string fat_of_executables() {
  return quor_test::fat_of("arm64-x86_64.fat", {quor_test::linked_for("arm64", false),
                                                quor_test::linked_for("x86_64", false)});
}

// clang's arm64e object with the capability bits of a versioned pointer-
// authentication ABI (CPU_SUBTYPE_PTRAUTH_ABI, 0x80 in the subtype's top byte), as
// Apple's toolchain marks arm64e images; this machine's linker does not.
std::string arm64e_ptrauth_object() {
  std::vector<uint8_t> bytes =
      quor_test::support::read_bytes(quor_test::object_for("arm64e-apple-macos11"));
  constexpr size_t kSubtypeCapabilities = 11;  // top byte of the little-endian cpusubtype
  if (bytes.size() <= kSubtypeCapabilities) return {};
  bytes[kSubtypeCapabilities] |= 0x80;
  return quor_test::support::write_file("arm64e-ptrauth.o", bytes);
}

const Fixture kFixtures[] = {
    {"x86_64.o", [] { return quor_test::object_for("x86_64-apple-macos11"); }},
    {"arm64.o", [] { return quor_test::object_for("arm64-apple-macos11"); }},
    {"arm64e.o", [] { return quor_test::object_for("arm64e-apple-macos11"); }},
    {"arm64e-ptrauth.o", arm64e_ptrauth_object},
    {"i386.o", [] { return quor_test::object_for("i386-apple-macos10.13"); }},
    {"x86_64.exe", [] { return quor_test::linked_for("x86_64", false); }},
    {"arm64.exe", [] { return quor_test::linked_for("arm64", false); }},
    {"x86_64.dylib", [] { return quor_test::linked_for("x86_64", true); }},
    {"arm64.dylib", [] { return quor_test::linked_for("arm64", true); }},
    {"arm64-x86_64.fat", fat_of_executables},
    {"arm64-x86_64.fat64",
     [] { return quor_test::fat64_of("arm64-x86_64.fat64", fat_of_executables()); }},
    {"program.elf.o", quor_test::elf_object},
    {"program.exe", quor_test::pe_image},
    {"Probe.class", quor_test::java_class},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quor_macho_fixtures FOLDER\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::cerr << "cannot make " << folder << ": " << error.message() << "\n";
    return 1;
  }
  for (const Fixture& fixture : kFixtures) {
    const std::string made = fixture.make();
    if (made.empty()) continue;
    fs::copy_file(made, folder / fixture.name, fs::copy_options::overwrite_existing, error);
    if (error) {
      std::cerr << "cannot copy " << made << ": " << error.message() << "\n";
      return 1;
    }
    std::cout << fixture.name << "\n";
  }
  return 0;
}
