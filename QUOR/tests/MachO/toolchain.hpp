#pragma once
// Makes real Mach-O files (and a few non-Mach-O ones) with the toolchains of the
// machine, and runs the oracles that cross-check the parser.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quor_test {

/// Whether a tool found at configure time is usable.
bool have(const char* tool);

struct Output {
  int status = -1;
  std::string text;  // stdout
};
/// Runs a shell command, its stderr discarded.
Output run(const std::string& command);

/// A folder of this test process, removed when it ends.
const std::string& scratch_dir();

std::vector<uint8_t> read_bytes(const std::string& path);
std::string write_bytes(const std::string& name, const std::vector<uint8_t>& bytes);

/// The files a test process needs, each made once. An empty path means the toolchain
/// could not make it.
std::string object_for(const std::string& clang_target);      // clang -c
std::string linked_for(const std::string& arch, bool dylib);  // ld64.lld, no SDK
std::string fat_of(const std::string& name, const std::vector<std::string>& slices);  // lipo
std::string elf_object();                                                             // gcc -c
std::string pe_image();                                                               // mingw-w64
std::string java_class();                                                             // javac

/// "Key: value" lines of every `block {` ... `}` of llvm-readobj output whose
/// opening line is `<kind> {`, in order. A value that carries a raw dump after
/// its text ("__text (5F 5F ...)") keeps only the text.
std::vector<std::map<std::string, std::string>> readobj_blocks(const std::string& text,
                                                               const std::string& kind);

}  // namespace quor_test
