#pragma once
// Helpers of the ELF tests: running the toolchains and the oracles, and the checks
// every parsed image must pass whatever its bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QUOR/ELF.hpp"

namespace quor_test {

/// The test's scratch folder, created on first use.
std::string work_dir();
/// Runs `command` through the shell; true when it exits 0. Output goes to `log`.
bool run(const std::string& command, const std::string& log);
/// The standard output of `command`, or nothing when it fails.
std::optional<std::string> capture(const std::string& command);
/// Writes `text` to `path` atomically (other test processes may read it meanwhile).
void write_file(const std::string& path, const std::string& text);
std::vector<uint8_t> read_bytes(const std::string& path);

/// One relocation as readelf prints it.
struct OracleRelocation {
  uint64_t address = 0;
  std::optional<uint32_t> type;  // none for RELR rows, which readelf prints bare
  std::string type_name;
};
/// readelf -rW (with -D for a file without section headers), in printed order.
std::optional<std::vector<OracleRelocation>> readelf_relocations(const std::string& path, bool is64,
                                                                 bool use_dynamic);

struct OracleLoad {
  uint64_t offset, vaddr, filesz;
};
/// The PT_LOAD rows of readelf -lW.
std::optional<std::vector<OracleLoad>> readelf_loads(const std::string& path);
/// "Number of program headers" and "Number of section headers" of readelf -hW.
std::optional<std::pair<uint64_t, uint64_t>> readelf_counts(const std::string& path);

/// Walks every part of `binary` and checks the invariants that hold for any input
/// of `size` bytes (bounded counts, translations inside loaded segments).
void expect_consistent(QUOR::ELF::Binary& binary, uint64_t size);

}  // namespace quor_test
