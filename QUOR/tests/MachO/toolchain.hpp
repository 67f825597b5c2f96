#pragma once
// Makes real Mach-O files (and a few non-Mach-O ones) with the toolchains of the
// machine. Running programs and scratch files: common/toolchain.hpp.
#include <string>
#include <vector>

namespace quor_test {

/// The files a test process needs, each made once. An empty path means the toolchain
/// could not make it.
std::string object_for(const std::string& clang_target);      // clang -c
std::string linked_for(const std::string& arch, bool dylib);  // ld64.lld, no SDK
std::string fat_of(const std::string& name, const std::vector<std::string>& slices);  // lipo
std::string elf_object();                                                             // gcc -c
std::string pe_image();                                                               // mingw-w64
std::string java_class();                                                             // javac

/// The fat file `fat32` with its header rewritten in the 64-bit form (fat_header
/// magic 0xCAFEBABF, fat_arch_64 entries), the slices left in place: llvm-lipo makes
/// only the 32-bit form.
std::string fat64_of(const std::string& name, const std::string& fat32);

}  // namespace quor_test
