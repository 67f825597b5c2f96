#pragma once
// Makes real PE images with the toolchains of the machine. Running programs, scratch
// files and reading llvm-readobj: common/toolchain.hpp and common/readobj.hpp.
#include <string>

namespace quor_pe_test {

/// The image that mingw-w64's gcc builds from C source `code`, made once per process
/// under `name`. Empty when the toolchain is missing or fails.
std::string mingw_image(const std::string& name, bool pe32_plus, const std::string& code);
/// An image from clang --target=<arch>-pc-windows-msvc (aarch64, x86_64, i686) and
/// lld-link, without an SDK, made once per process under `name`.
std::string msvc_image(const std::string& name, const std::string& arch, const std::string& code);

}  // namespace quor_pe_test
