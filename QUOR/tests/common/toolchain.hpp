#pragma once
// What every format's tests need to make real files at test time and to ask the
// oracles about them: the machine's programs, a shell to run them, a scratch folder
// of the test process, and files in it.
//
// Its own namespace: a test folder may keep helpers of the same names in quor_test.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The programs the tests run, as quor_test::support::tool::gcc, ::clang, ::mingw64,
// ::mingw32, ::lld_link, ::ld64, ::lipo, ::llvm_objcopy, ::llvm_objdump, ::llvm_readobj,
// ::objdump, ::readelf, ::nm, ::strip, ::llvm_dwarfdump, ::gdb, ::javac: the path found
// when the build was configured, or "" where the machine lacks the program
// (QUOR/tests/CMakeLists.txt makes the list).
#include "common/programs.hpp"

namespace quor_test::support {

/// Whether `path` (one of `tool`) names a program this process may run.
bool have(const std::string& path);

/// `s` as one word of a shell command.
std::string quote(const std::string& s);

struct Output {
  int status = -1;   // the exit code; -1 when the command did not exit normally
  std::string text;  // stdout
};
/// Runs `command` through the shell, its stderr discarded.
Output run(const std::string& command);

/// `text` with every occurrence of each key of `values` replaced by its value.
std::string substitute(std::string text, const std::map<std::string, std::string>& values);

/// A folder of this test process, made on first use and removed when the process ends.
const std::string& scratch_dir();
/// The path of `name` in the scratch folder.
std::string scratch_path(const std::string& name);

/// Writes `contents` to `name` in the scratch folder; returns its path.
std::string write_file(const std::string& name, const std::string& contents);
std::string write_file(const std::string& name, const std::vector<uint8_t>& contents);
/// The bytes of the regular file `path`; empty for anything else.
std::vector<uint8_t> read_bytes(const std::string& path);

/// The scratch file `name`, made once per process by the shell command `command`, in
/// which "{out}" stands for the file's (quoted) path. Empty when the command fails or
/// makes no file: the caller skips its test. What a failing command printed goes to
/// stderr, to say why.
std::string make_once(const std::string& name, const std::string& command);
/// make_once for a file built from the C source `code`, which "{src}" in `command`
/// stands for (written beside it as `name`.c).
std::string compile_once(const std::string& name, const std::string& code,
                         const std::string& command);

}  // namespace quor_test::support
