/*
 * Builds PE images from C snippets by running compilers through the shell, and turns
 * llvm-readobj's text into maps that tests can compare with the parser. mingw_image and msvc_image
 * check that their tools exist, then pass a command template to make_once, which writes the
 * source, runs the command and remembers the outcome by name. Sources and images share one scratch
 * folder per process. An empty path reports a missing tool or a failed build.
 */
#include "PE/toolchain.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quor_pe_test {
namespace fs = std::filesystem;

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    fs::create_directories(QUOR_TEST_WORK_DIR);
    std::string pattern = std::string(QUOR_TEST_WORK_DIR) + "/pe-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name; on failure
    // path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// The cache is keyed by name alone: a second call with different code gets the first file back. A
// failed build is cached too, as an empty path, and is not retried.
std::string make_once(const std::string& name, const std::string& code, const std::string& build) {
  static std::map<std::string, std::string> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  const std::string c = write_file(name + ".c", code);
  const std::string out = scratch_dir() + "/" + name;
  std::string line = build;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"{src}", quote(c)}, {"{out}", quote(out)}}) {
    for (size_t at = line.find(from); at != std::string::npos; at = line.find(from)) {
      line.replace(at, from.size(), to);
    }
  }
  const bool ok = run(line).status == 0 && fs::exists(out);
  return made[name] = ok ? out : std::string();
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  const size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

bool have(const char* tool) {
  const std::string t = tool;
  return !t.empty() && t.find("NOTFOUND") == std::string::npos && access(tool, X_OK) == 0;
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

Output run(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit code, so it keeps -1 and cannot pass for success.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

const std::string& scratch_dir() {
  static Scratch scratch;
  return scratch.path;
}

std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = scratch_dir() + "/" + name;
  // The temporary stream is flushed and closed at the end of this statement, so a compiler started
  // next reads the whole file.
  std::ofstream(path) << text;
  return path;
}

std::string mingw_image(const std::string& name, bool pe32_plus, const std::string& code) {
  const char* gcc = pe32_plus ? QUOR_MINGW64 : QUOR_MINGW32;
  if (!have(gcc)) return {};
  return make_once(name, code, quote(gcc) + " -O2 {src} -o {out}");
}

std::string msvc_image(const std::string& name, const std::string& arch, const std::string& code) {
  if (!have(QUOR_CLANG) || !have(QUOR_LLD_LINK)) return {};
  // Without an SDK: no C library, our own entry point; i386 images would otherwise
  // need a safe-exception-handler table that objects without one cannot give.
  return make_once(name, code,
                   quote(QUOR_CLANG) + " --target=" + arch +
                       "-pc-windows-msvc -O2 -c {src} -o {out}.obj && " + quote(QUOR_LLD_LINK) +
                       " /nodefaultlib /entry:main /subsystem:console" +
                       (arch == "i686" ? " /safeseh:no" : "") + " {out}.obj /out:{out}");
}

std::vector<std::map<std::string, std::string>> readobj_blocks(const std::string& text,
                                                               const std::string& kind) {
  std::vector<std::map<std::string, std::string>> blocks;
  // Indices into `blocks` of the open blocks of `kind`, with the depth they opened at.
  std::vector<std::pair<size_t, int>> open;
  int depth = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string t = trim(line);
    if (t.empty()) continue;
    // "Flags [ (0x1)" opens a block of flag names and carries the value itself.
    const size_t flags = t.find(" [ (");
    // "Flags [ (0x1)" is stored as key "Flags" with value "(0x1)", which readobj_number reads as
    // 1.
    if (flags != std::string::npos && !open.empty()) {
      blocks[open.back().first].emplace(t.substr(0, flags), t.substr(flags + 3));
    }
    const char last = t.back();
    // A flags line ends in ")", not "[", yet its closing "]" lowers depth, so it must raise depth
    // here as well.
    if (last == '{' || last == '[' || flags != std::string::npos) {
      if (trim(t.substr(0, t.size() - 1)) == kind) {
        blocks.emplace_back();
        open.emplace_back(blocks.size() - 1, depth);
      }
      ++depth;
      continue;
    }
    if (t == "}" || t == "]") {
      --depth;
      // A block opened at depth 0 leaves depth at 1; a nested block's end returns to 1 and keeps
      // it open, and only its own end reaches 0.
      if (!open.empty() && open.back().second == depth) open.pop_back();
      continue;
    }
    const size_t colon = t.find(": ");
    if (colon == std::string::npos || open.empty()) continue;
    auto& block = blocks[open.back().first];
    // Nested blocks repeat their keys: the n-th repetition is stored as "key#n".
    std::string key = t.substr(0, colon);
    for (int n = 1; block.count(key); ++n) key = t.substr(0, colon) + "#" + std::to_string(n);
    block.emplace(key, trim(t.substr(colon + 2)));
  }
  return blocks;
}

uint64_t readobj_number(const std::string& value) {
  if (value == "Yes") return 1;
  if (value == "No") return 0;
  std::string v = value;
  const size_t paren = v.rfind("(0x");
  if (paren != std::string::npos) v = v.substr(paren + 1);
  // Base 0 takes both "0x1F" and "31"; parsing stops at the ")" left from "name (0x1F)", and text
  // without a leading number gives 0.
  return std::strtoull(v.c_str(), nullptr, 0);
}

}  // namespace quor_pe_test
