/*
 * Runs shell commands, turns readelf's printed tables into typed rows for comparison with the
 * parser, and checks a parsed image against limits that follow from its size alone. The readelf
 * functions share one path: capture() takes the text, words() splits each line, and hex() decides
 * whether a word is a number, which is also how headings are told from data. An empty optional
 * means that the command failed or a needed line was absent, while an empty list means that
 * readelf ran and no row matched.
 */
#include "support.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quor_test {

std::string work_dir() {
  // A static initialised by a lambda, so the folder is made once per process; a folder that
  // already exists is no error.
  static const std::string dir = [] {
    std::filesystem::create_directories(QUOR_TEST_WORK_DIR);
    return std::string(QUOR_TEST_WORK_DIR);
  }();
  return dir;
}

bool run(const std::string& command, const std::string& log) {
  return std::system((command + " >" + log + " 2>&1").c_str()) == 0;
}

std::optional<std::string> capture(const std::string& command) {
  // Error output is dropped so that readelf's warnings cannot mix with the rows.
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The exit status is known only here; on failure the text read so far is thrown away, not
  // returned as a short table.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

void write_file(const std::string& path, const std::string& text) {
  // The process number keeps two writers of the same path from sharing a temporary file. It lies
  // in the same folder, so the rename stays within one file system.
  const std::string tmp = path + ".tmp." + std::to_string(::getpid());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is renamed.
  std::ofstream(tmp, std::ios::binary) << text;
  std::filesystem::rename(tmp, path);
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // This iterator reads raw characters without skipping white space. A file that cannot be opened
  // gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

std::optional<uint64_t> hex(const std::string& token) {
  std::string digits = token.rfind("0x", 0) == 0 ? token.substr(2) : token;
  // 16 digits fill 64 bits. With this check and the next, std::stoull cannot throw: "0x1f" gives
  // 31, "Offset" gives nothing.
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
  return std::stoull(digits, nullptr, 16);
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
}

}  // namespace

std::optional<std::vector<OracleRelocation>> readelf_relocations(const std::string& path, bool is64,
                                                                 bool use_dynamic) {
  const auto out =
      capture(std::string(QUOR_TEST_READELF) + " -rW " + (use_dynamic ? "-D " : "") + path);
  if (!out) return std::nullopt;
  std::vector<OracleRelocation> rows;
  bool in_relr = false;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Relocation section", 0) == 0 || line.rfind("'", 0) == 0) {
      // Headings switch the mode for the rows below them. The section name .relr marks the
      // ordinary listing, the quoted 'RELR' the one made with -D.
      in_relr = line.find(".relr") != std::string::npos || line.find("'RELR'") != std::string::npos;
      continue;
    }
    const auto w = words(line);
    // The count line of a RELR table, such as "12 offsets", has to go, or its 12 would be read as
    // the address 0x12.
    if (w.empty() || (w.size() == 2 && w[1] == "offsets")) continue;
    const auto address = hex(w[0]);
    if (!address) continue;
    if (in_relr) {
      rows.push_back({*address, std::nullopt, ""});
      continue;
    }
    const auto info = w.size() >= 3 ? hex(w[1]) : std::nullopt;
    if (!info) continue;
    // The type is the low 32 bits of the info word in ELF64 and the low 8 in ELF32: 0x300000006
    // gives type 6, and 0x501 gives type 1.
    const uint32_t type = static_cast<uint32_t>(is64 ? *info & 0xffffffff : *info & 0xff);
    rows.push_back({*address, type, w[2]});
  }
  return rows;
}

std::optional<std::vector<OracleLoad>> readelf_loads(const std::string& path) {
  const auto out = capture(std::string(QUOR_TEST_READELF) + " -lW " + path);
  if (!out) return std::nullopt;
  std::vector<OracleLoad> loads;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    const auto w = words(line);
    if (w.size() < 6 || w[0] != "LOAD") continue;
    // The columns are type, offset, virtual address, physical address and file size; word 3, the
    // physical address, is passed over.
    loads.push_back({hex(w[1]).value_or(0), hex(w[2]).value_or(0), hex(w[4]).value_or(0)});
  }
  return loads;
}

std::optional<std::pair<uint64_t, uint64_t>> readelf_counts(const std::string& path) {
  const auto out = capture(std::string(QUOR_TEST_READELF) + " -hW " + path);
  if (!out) return std::nullopt;
  std::optional<uint64_t> segments, sections;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto w = words(line.substr(colon + 1));
    if (w.empty()) continue;
    if (line.find("Number of program headers") != std::string::npos) segments = std::stoull(w[0]);
    if (line.find("Number of section headers") != std::string::npos) sections = std::stoull(w[0]);
  }
  // Both counts are required, so a dump that lacks either line is a failure and not a zero.
  if (!segments || !sections) return std::nullopt;
  return std::make_pair(*segments, *sections);
}

void expect_consistent(QUOR::ELF::Binary& binary, uint64_t size) {
  const auto& header = binary.header();
  EXPECT_TRUE(header.elf_class() == QUOR::ELF::ELF_CLASS::ELF32 ||
              header.elf_class() == QUOR::ELF::ELF_CLASS::ELF64);
  // No table can list more entries than the bytes hold (RELR: one per word of file).
  EXPECT_LE(binary.segments().size(), size / 32);
  // The divisors are the ELF32 entry sizes, the smaller of the two classes, so the limits hold for
  // both: 160 bytes allow at most 5 segments, 4 sections and 20 dynamic entries.
  EXPECT_LE(binary.sections().size(), size / 40);
  EXPECT_LE(binary.dynamic_entries().size(), size / 8);
  EXPECT_LE(binary.relocations().size(), size);
  // The sum is not compared with anything. It makes the loops read fields of every entry, so a bad
  // reference shows up here; unsigned overflow simply wraps.
  uint64_t checksum = 0;
  for (const auto& segment : binary.segments()) {
    checksum += segment.file_offset() + segment.virtual_address() + segment.physical_size();
  }
  for (const auto& section : binary.sections()) checksum += section.name().size() + section.size();
  for (const auto& entry : binary.dynamic_entries()) checksum += entry.value();
  for (const auto& relocation : binary.relocations()) {
    checksum += relocation.address() + relocation.size() + relocation.type();
    EXPECT_LE(relocation.size(), 128u);
  }
  (void)checksum;
  const uint64_t base = binary.imagebase();
  // The first, middle and last byte, one past the end, and the largest offset, where careless
  // addition would wrap. For size 0 the last byte falls back to 0.
  for (uint64_t offset : {uint64_t{0}, size / 2, size ? size - 1 : 0, size, ~uint64_t{0}}) {
    const auto address = binary.offset_to_virtual_address(offset);
    const auto* segment = binary.segment_from_offset(offset);
    // The two lookups must agree on whether an offset is mapped, also when the tables are cut off.
    EXPECT_EQ(address.has_value(), segment != nullptr);
    if (address && segment) {
      EXPECT_EQ(*address, segment->virtual_address() + (offset - segment->file_offset()));
      const auto slid = binary.offset_to_virtual_address(offset, 0x7000000);
      ASSERT_TRUE(slid.has_value());
      EXPECT_EQ(*slid, *address - base + 0x7000000);
    }
  }
}

}  // namespace quor_test
