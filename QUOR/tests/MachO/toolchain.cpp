#include "MachO/toolchain.hpp"

#include <algorithm>
#include <cstdint>

#include "MachO/crafted.hpp"
#include "common/toolchain.hpp"

namespace quor_test {

namespace {

using namespace support;

// Needs no C library: links without an SDK.
const char* const kProgram = "int counter = 5;\nint main(void) { return counter; }\n";

// Fat headers are big-endian whatever the slices are: CA FE BA BE reads as 0xCAFEBABE. The caller
// must make sure that four bytes exist at `offset`.
uint32_t big32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | bytes[offset + i];
  return value;
}

constexpr uint32_t kFatMagic = 0xCAFEBABE;
// The header is a magic and a count. The 64-bit entry is longer because offset and size take eight
// bytes each and a reserved word follows.
constexpr size_t kFatHeaderSize = 8, kFatArchSize = 20, kFatArch64Size = 32;

}  // namespace

std::string object_for(const std::string& clang_target) {
  return compile_once(clang_target + ".o", kProgram,
                      quote(tool::clang) + " --target=" + clang_target + " -O1 -c {src} -o {out}");
}

std::string linked_for(const std::string& arch, bool dylib) {
  if (!have(tool::ld64)) return {};
  const std::string object = object_for(arch + "-apple-macos11");
  if (object.empty()) return {};
  // The suffix keeps the executable and the dylib of one architecture from sharing a file name.
  return make_once(arch + (dylib ? ".dylib" : ".exe"),
                   quote(tool::ld64) + " -arch " + arch + " -platform_version macos 11.0 11.0" +
                       (dylib ? " -dylib " : " -e _main ") + quote(object) + " -o {out}");
}

std::string fat_of(const std::string& name, const std::vector<std::string>& slices) {
  if (!have(tool::lipo)) return {};
  std::string command = quote(tool::lipo) + " -create";
  for (const auto& slice : slices) {
    if (slice.empty()) return {};
    command.append(" ").append(quote(slice));
  }
  return make_once(name, command + " -output {out}");
}

std::string fat64_of(const std::string& name, const std::string& fat32) {
  if (fat32.empty()) return {};
  const std::vector<uint8_t> bytes = read_bytes(fat32);
  if (bytes.size() < kFatHeaderSize || big32(bytes, 0) != kFatMagic) return {};
  const size_t count = big32(bytes, 4);
  // For three slices the header grows from 8 + 3 * 20 = 68 bytes to 8 + 3 * 32 = 104.
  const size_t header64 = kFatHeaderSize + count * kFatArch64Size;
  std::vector<FatEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kFatHeaderSize + i * kFatArchSize;
    // The count was read from the file itself, so each entry is checked against the file's end
    // before big32 touches it.
    if (bytes.size() < at + kFatArchSize) return {};
    const FatEntry entry{big32(bytes, at), big32(bytes, at + 4), big32(bytes, at + 8),
                         big32(bytes, at + 12)};
    if (entry.offset < header64) return {};  // the wider header would cover the slice
    entries.push_back(entry);
  }
  std::vector<uint8_t> fat64 = fat_file(true, entries, {}, bytes.size());
  // Everything after the wider header is copied to the same position, which keeps the offsets in
  // the entries valid.
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(header64), bytes.end(),
            fat64.begin() + static_cast<std::ptrdiff_t>(header64));
  return write_file(name, fat64);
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
