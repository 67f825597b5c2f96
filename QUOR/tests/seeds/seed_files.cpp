// quor_seed_files OUTDIR: makes real ELF, PE and Mach-O (thin and fat) files with the
// toolchains of the machine, through the same support the parser tests use, and
// copies them into OUTDIR. They seed the mutants that the bridge's hostile tests run
// through the JVM and the corpora of the fuzz targets. A file whose toolchain is
// missing is left out; the list of what was made goes to stdout, one name a line.
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "MachO/toolchain.hpp"
#include "PE/load_config_fields.hpp"
#include "PE/toolchain.hpp"
#include "common/toolchain.hpp"

namespace {

using namespace quor_test::support;
namespace fs = std::filesystem;

// Calls through the PLT, data relocations and a function pointer table: every kind
// of relocation a small program has.
const char* const kElfProgram = R"(
#include <stdio.h>
#include <stdlib.h>
int (*table[])(const char*) = {puts, atoi};
const char* names[] = {"one", "two"};
int main(int argc, char** argv) { printf("%s\n", names[argc & 1]); return table[1](argv[0]); }
)";

// A leaf and a framed function, so that the image has unwind records of both shapes.
const char* const kWindowsProgram = R"(
#include <stdio.h>
__attribute__((noinline)) int leaf(int x) { return x * 7; }
__attribute__((noinline)) int framed(int x) {
  volatile char buffer[512];
  buffer[x & 511] = 3;
  printf("%d\n", buffer[5]);
  return buffer[x & 7];
}
int main(void) { return framed(leaf(3)); }
)";

// ARM64 functions whose unwind records come packed, unpacked with epilog scopes, and
// with an exception handler; no C library.
const char* const kArm64Program = R"(
extern void poke(int*);
__attribute__((noinline)) int plain(int x) { return x + 1; }
__attribute__((noinline)) int branches(int x) {
  int a[64];
  poke(a);
  if (x == 3) { poke(a); return a[3]; }
  if (x == 4) return 9;
  for (int i = 0; i < x; i++) poke(a + i % 64);
  return a[x % 64];
}
__attribute__((noinline)) double floats(double d, int x) { double v[4]; poke((int*)v); return v[x & 3] * d; }
int __C_specific_handler(void) { return 0; }
__attribute__((noinline)) int handled(int x) {
  int r = 0;
  __try { r = branches(x); } __except(1) { r = -2; }
  return r;
}
__attribute__((noinline)) void poke(int* p) { p[1]++; }
int main(void) { return plain(1) + handled(2) + (int)floats(2.5, 1); }
)";

// A load configuration that covers every field the library knows, with values that
// differ from field to field; with `chpe` it leads to CHPE metadata.
std::string load_config_program(bool pe32_plus, bool chpe) {
  std::vector<uint8_t> bytes(quor_pe_test::load_config_full_size(pe32_plus));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 29 + 0x11);
  return quor_pe_test::load_config_source(pe32_plus, chpe, bytes.size(), bytes);
}

// The image `made` without its debug information (a mingw-w64 image carries 200 KB of
// it): smaller files make faster mutants and fuzz runs, and the structures stay.
std::string stripped(const std::string& name, const std::string& made) {
  if (made.empty() || !have(tool::llvm_objcopy)) return made;
  return make_once(name, quote(tool::llvm_objcopy) + " --strip-all " + quote(made) + " {out}");
}

std::string gcc(const std::string& name, const std::string& flags) {
  return compile_once(name, kElfProgram, quote(tool::gcc) + " " + flags + " {src} -o {out}");
}

std::string clang_object(const std::string& name, const std::string& target) {
  return compile_once(name, "int counter = 5;\nint next(void) { return ++counter; }\n",
                      quote(tool::clang) + " --target=" + target + " -O1 -c {src} -o {out}");
}

std::string fat() {
  return quor_test::fat_of(
      "macho-fat", {quor_test::linked_for("x86_64", false), quor_test::linked_for("arm64", false)});
}

struct Seed {
  const char* name;
  std::function<std::string()> make;
};

std::vector<Seed> seeds() {
  using namespace quor_pe_test;
  return {
      {"elf-pie", [] { return gcc("elf-pie", "-O1 -pie -fPIE"); }},
      {"elf-nopie", [] { return gcc("elf-nopie", "-O1 -no-pie"); }},
      {"elf-shared.so", [] { return gcc("elf-shared.so", "-O1 -shared -fPIC"); }},
      {"elf-object.o", [] { return quor_test::elf_object(); }},
      {"elf-i386.o", [] { return clang_object("elf-i386.o", "i686-linux-gnu"); }},
      {"elf-aarch64.o", [] { return clang_object("elf-aarch64.o", "aarch64-linux-gnu"); }},
      {"pe-x64.exe",
       [] {
         return stripped("pe-x64.exe", mingw_image("pe-x64-debug.exe", true, kWindowsProgram));
       }},
      {"pe-x86.exe",
       [] {
         return stripped("pe-x86.exe", mingw_image("pe-x86-debug.exe", false, kWindowsProgram));
       }},
      {"pe-arm64.exe", [] { return msvc_image("pe-arm64.exe", "aarch64", kArm64Program); }},
      {"pe-arm64-lc.exe",
       [] { return msvc_image("pe-arm64-lc.exe", "aarch64", load_config_program(true, true)); }},
      {"pe-x64-lc.exe",
       [] { return msvc_image("pe-x64-lc.exe", "x86_64", load_config_program(true, false)); }},
      {"pe-x64-lc-chpe.exe",
       [] { return msvc_image("pe-x64-lc-chpe.exe", "x86_64", load_config_program(true, true)); }},
      {"pe-x86-lc.exe",
       [] { return msvc_image("pe-x86-lc.exe", "i686", load_config_program(false, false)); }},
      {"macho-x86_64", [] { return quor_test::linked_for("x86_64", false); }},
      {"macho-arm64.dylib", [] { return quor_test::linked_for("arm64", true); }},
      {"macho-arm64.o", [] { return quor_test::object_for("arm64-apple-macos11"); }},
      {"macho-fat", fat},
      {"macho-fat64", [] { return quor_test::fat64_of("macho-fat64", fat()); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " OUTDIR\n";
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code error;
  fs::create_directories(out, error);
  if (error) {
    std::cerr << "cannot make " << out << ": " << error.message() << "\n";
    return 1;
  }
  for (const Seed& seed : seeds()) {
    const std::string made = seed.make();
    if (made.empty()) continue;  // the toolchain is missing; make_once said why
    fs::copy_file(made, out / seed.name, fs::copy_options::overwrite_existing, error);
    if (error) {
      std::cerr << "cannot copy " << made << ": " << error.message() << "\n";
      return 1;
    }
    std::cout << seed.name << "\n";
  }
  return 0;
}
