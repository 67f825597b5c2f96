#pragma once
// What the tests of write() and of the file it replaces share: a small editor to
// write, a fresh folder to write in, and what a folder and a file hold afterwards.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/toolchain.hpp"

namespace quor_test {

/// An x86-64 editor holding one function: a few hundred bytes to write.
inline std::unique_ptr<QUOR::dwarf::Editor> small_editor() {
  auto binary = x86_64_binary();
  auto editor = QUOR::dwarf::Editor::from_binary(binary);
  editor->create_compilation_unit()->create_function("f")->set_low_high(0x1000, 0x1010);
  return editor;
}

/// A new empty folder `name` in the scratch folder of the process.
inline std::filesystem::path empty_folder(const std::string& name) {
  const std::filesystem::path dir = support::scratch_path(name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

/// The names in `dir`, sorted; none for a folder that cannot be read.
inline std::vector<std::string> listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// The bytes of the file at `path` as text.
inline std::string contents(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = support::read_bytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

/// Whether the file at `path` starts as an ELF file does.
inline bool is_elf(const std::filesystem::path& path) {
  return contents(path).rfind(
             "\x7f"
             "ELF",
             0) == 0;
}

}  // namespace quor_test
