#include "MachO/toolchain.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quor_test {
namespace fs = std::filesystem;

namespace {

// Removes the scratch folder when the test process ends.
struct Scratch {
  std::string path;
  Scratch() {
    fs::create_directories(QUOR_TEST_WORK_DIR);
    std::string pattern = std::string(QUOR_TEST_WORK_DIR) + "/macho-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

std::string quote(const std::string& s) { return "'" + s + "'"; }

// A file made by `command` (which writes `out`), made once per process.
std::string make_once(const std::string& out, const std::string& command,
                      const std::string& output_flag = "-o") {
  static std::map<std::string, std::string> made;
  auto it = made.find(out);
  if (it != made.end()) return it->second;
  std::string path = scratch_dir() + "/" + out;
  bool ok = run(command + " " + output_flag + " " + quote(path)).status == 0 && fs::exists(path);
  return made[out] = ok ? path : std::string();
}

std::string source(const std::string& name, const std::string& text) {
  std::string path = scratch_dir() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// Needs no C library: links without an SDK.
const char* const kProgram = "int counter = 5;\nint main(void) { return counter; }\n";

}  // namespace

bool have(const char* tool) {
  std::string t = tool;
  return !t.empty() && t.find("NOTFOUND") == std::string::npos && access(tool, X_OK) == 0;
}

Output run(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

const std::string& scratch_dir() {
  static Scratch scratch;
  return scratch.path;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = scratch_dir() + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string object_for(const std::string& clang_target) {
  if (!have(QUOR_CLANG)) return {};
  std::string c = source("program.c", kProgram);
  return make_once(clang_target + ".o",
                   quote(QUOR_CLANG) + " --target=" + clang_target + " -O1 -c " + quote(c));
}

std::string linked_for(const std::string& arch, bool dylib) {
  if (!have(QUOR_LD64)) return {};
  std::string object = object_for(arch + "-apple-macos11");
  if (object.empty()) return {};
  std::string kind = dylib ? " -dylib" : " -e _main";
  return make_once(arch + (dylib ? ".dylib" : ".exe"), quote(QUOR_LD64) + " -arch " + arch +
                                                           " -platform_version macos 11.0 11.0" +
                                                           kind + " " + quote(object));
}

std::string fat_of(const std::string& name, const std::vector<std::string>& slices) {
  if (!have(QUOR_LIPO)) return {};
  std::string command = quote(QUOR_LIPO) + " -create";
  for (const auto& slice : slices) {
    if (slice.empty()) return {};
    command += " " + quote(slice);
  }
  return make_once(name, command, "-output");
}

std::string elf_object() {
  if (!have(QUOR_GCC)) return {};
  return make_once("program.elf.o",
                   quote(QUOR_GCC) + " -c " + quote(source("program.c", kProgram)));
}

std::string pe_image() {
  if (!have(QUOR_MINGW)) return {};
  return make_once("program.exe", quote(QUOR_MINGW) + " " + quote(source("program.c", kProgram)));
}

std::string java_class() {
  if (!have(QUOR_JAVAC)) return {};
  std::string java =
      source("Probe.java", "public class Probe { public static int f() { return 1; } }\n");
  std::string path = scratch_dir() + "/Probe.class";
  if (run(quote(QUOR_JAVAC) + " -d " + quote(scratch_dir()) + " " + quote(java)).status != 0 ||
      !fs::exists(path))
    return {};
  return path;
}

std::vector<std::map<std::string, std::string>> readobj_blocks(const std::string& text,
                                                               const std::string& kind) {
  std::vector<std::map<std::string, std::string>> blocks;
  std::istringstream lines(text);
  std::string line;
  int depth = 0;  // nesting inside the current block; 0 outside
  while (std::getline(lines, line)) {
    auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string body = line.substr(first);
    if (depth == 0) {
      if (body == kind + " {") {
        blocks.emplace_back();
        depth = 1;
      }
      continue;
    }
    char last = body.back();
    if (last == '{' || last == '[' || body.find(" [ (") != std::string::npos) ++depth;
    if (body == "}" || body == "]") --depth;
    if (depth != 1) continue;
    auto colon = body.find(": ");
    std::string key = body.substr(0, colon == std::string::npos ? body.size() - 1 : colon);
    std::string value = colon == std::string::npos ? "" : body.substr(colon + 2);
    auto dump = value.find(" (");
    if (dump != std::string::npos) value.resize(dump);
    if (colon != std::string::npos || body.back() == ':') blocks.back()[key] = value;
  }
  return blocks;
}

}  // namespace quor_test
