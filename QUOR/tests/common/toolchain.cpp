/*
 * Runs shell commands and keeps the files they need in a scratch folder that lives as long as the
 * process. Building from C source goes in two steps: compile_once writes the source and fills in
 * its path, then make_once fills in the output path, runs the command and remembers the outcome by
 * name. Paths are quoted before they enter a command, since a shell parses the whole line.
 */
#include "common/toolchain.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace quor_test::support {
namespace fs = std::filesystem;

namespace {

// Named after the test binary, so that a folder left by a crashed run says whose it is.
std::string program_name() {
  std::error_code error;
  const std::string name = fs::read_symlink("/proc/self/exe", error).filename().string();
  return error || name.empty() ? "quor-test" : name;
}

// One folder per process: ctest runs the tests of one binary side by side, each in
// its own process, and they must not see each other's files.
struct Scratch {
  std::string path;
  Scratch() {
    fs::create_directories(QUOR_TEST_SCRATCH_ROOT);
    std::string pattern = std::string(QUOR_TEST_SCRATCH_ROOT) + "/" + program_name() + "-XXXXXX";
    // mkdtemp overwrites the X characters in place, so pattern must be writable and afterwards
    // holds the real folder name. The parent folder has to exist first.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    path = pattern;
  }
  ~Scratch() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

Output shell(const std::string& line) {
  Output out;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  const int status = pclose(pipe);
  // A failed pclose or a shell ended by a signal gives -1, which no exit code (0 to 255) can
  // equal.
  out.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace

bool have(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

std::string quote(const std::string& s) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'.
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The parentheses make the redirection cover every part of a `a && b` command.
Output run(const std::string& command) { return shell("(" + command + ") 2>/dev/null"); }

std::string substitute(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    // The search resumes behind the inserted value, so a value that contains its own key is not
    // expanded again. Keys later in map order do still match inside inserted text.
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

const std::string& scratch_dir() {
  // Built on the first call and destroyed at normal exit, so paths under it must not be used after
  // that.
  static const Scratch scratch;
  return scratch.path;
}

std::string scratch_path(const std::string& name) { return scratch_dir() + "/" + name; }

std::string write_file(const std::string& name, const std::string& contents) {
  const std::string path = scratch_path(name);
  // The temporary stream is closed at the end of this statement, so the contents are flushed
  // before a caller gets the path. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

std::string write_file(const std::string& name, const std::vector<uint8_t>& contents) {
  return write_file(name, std::string(contents.begin(), contents.end()));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string make_once(const std::string& name, const std::string& command) {
  static std::map<std::string, std::string> made;
  const auto it = made.find(name);
  // Only the name is compared: a second call with another command gets the first result. Failures
  // are remembered too, as an empty path, and not retried.
  if (it != made.end()) return it->second;
  const std::string path = scratch_path(name);
  const std::string line = substitute(command, {{"{out}", quote(path)}});
  // Unlike run, this keeps stderr, so that the compiler's messages can be printed below.
  const Output out = shell("(" + line + ") 2>&1");
  std::error_code error;
  const bool ok = out.status == 0 && fs::exists(path, error);
  if (!ok) std::cerr << "cannot make " << name << ": " << line << "\n" << out.text;
  return made[name] = ok ? path : std::string();
}

std::string compile_once(const std::string& name, const std::string& code,
                         const std::string& command) {
  const std::string source = write_file(name + ".c", code);
  // "{out}" is left in place here for make_once to fill.
  return make_once(name, substitute(command, {{"{src}", quote(source)}}));
}

}  // namespace quor_test::support
