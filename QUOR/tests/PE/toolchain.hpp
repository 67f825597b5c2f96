#pragma once
// Runs the toolchains that make real PE images during the test, and the oracles that
// cross-check the parser.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quor_pe_test {

/// Whether a tool found at configure time is usable.
bool have(const char* tool);

struct Output {
  int status = -1;
  std::string text;  // stdout
};
/// Runs a shell command, its stderr discarded.
Output run(const std::string& command);
std::string quote(const std::string& s);

/// A folder of this test process, removed when it ends.
const std::string& scratch_dir();
/// Writes `text` to a file of the scratch folder; returns its path.
std::string write_file(const std::string& name, const std::string& text);

/// The image that mingw-w64's gcc builds from C source `code`, made once per process
/// under `name`. Empty when the toolchain is missing or fails.
std::string mingw_image(const std::string& name, bool pe32_plus, const std::string& code);
/// An image from clang --target=<arch>-pc-windows-msvc (aarch64, x86_64, i686) and
/// lld-link, without an SDK, made once per process under `name`.
std::string msvc_image(const std::string& name, const std::string& arch, const std::string& code);

/// The "Key: value" lines of every `<kind> {` or `<kind> [` block of llvm-readobj
/// output, in order, with the lines of the blocks nested in it; a key that comes
/// again is stored as "key#1", "key#2", ...
std::vector<std::map<std::string, std::string>> readobj_blocks(const std::string& text,
                                                               const std::string& kind);
/// A value of llvm-readobj output as a number: "0x1F", "31", "name (0x1F)", "Yes"/"No".
uint64_t readobj_number(const std::string& value);

}  // namespace quor_pe_test
