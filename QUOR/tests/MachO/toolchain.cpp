#include "MachO/toolchain.hpp"

#include "common/toolchain.hpp"

namespace quor_test {

namespace {

using namespace support;

// Needs no C library: links without an SDK.
const char* const kProgram = "int counter = 5;\nint main(void) { return counter; }\n";

}  // namespace

std::string object_for(const std::string& clang_target) {
  return compile_once(clang_target + ".o", kProgram,
                      quote(tool::clang) + " --target=" + clang_target + " -O1 -c {src} -o {out}");
}

std::string linked_for(const std::string& arch, bool dylib) {
  if (!have(tool::ld64)) return {};
  const std::string object = object_for(arch + "-apple-macos11");
  if (object.empty()) return {};
  return make_once(arch + (dylib ? ".dylib" : ".exe"),
                   quote(tool::ld64) + " -arch " + arch + " -platform_version macos 11.0 11.0" +
                       (dylib ? " -dylib " : " -e _main ") + quote(object) + " -o {out}");
}

std::string fat_of(const std::string& name, const std::vector<std::string>& slices) {
  if (!have(tool::lipo)) return {};
  std::string command = quote(tool::lipo) + " -create";
  for (const auto& slice : slices) {
    if (slice.empty()) return {};
    command += " " + quote(slice);
  }
  return make_once(name, command + " -output {out}");
}

std::string elf_object() {
  return compile_once("program.elf.o", kProgram, quote(tool::gcc) + " -c {src} -o {out}");
}

std::string pe_image() {
  return compile_once("program.exe", kProgram, quote(tool::mingw64) + " {src} -o {out}");
}

std::string java_class() {
  const std::string java =
      write_file("Probe.java", "public class Probe { public static int f() { return 1; } }\n");
  // javac names the class file itself, in the folder it is given.
  return make_once("Probe.class",
                   quote(tool::javac) + " -d " + quote(scratch_dir()) + " " + quote(java));
}

}  // namespace quor_test
