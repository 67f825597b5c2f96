#pragma once
// Runs llvm-dwarfdump and reads its `--debug-info` output back into entries, so
// tests can ask what arrived in the file.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/toolchain.hpp"

namespace quor_test {

/// What `llvm-dwarfdump <flags> <path>` prints on stdout.
support::Output dwarfdump(const std::string& flags, const std::string& path);
/// Fails the test unless `llvm-dwarfdump --verify` finds no error in `path`.
void expect_verifies(const std::string& path);

struct Die {
  uint64_t offset = 0;
  std::string tag;     // DW_TAG_..., or NULL
  int depth = 0;       // 0 for the unit
  std::string parent;  // the DW_AT_name of the enclosing entry, without quotes
  std::vector<std::pair<std::string, std::string>> attributes;  // text inside (...)

  const std::string* attribute(const std::string& name) const;
  /// DW_AT_name without its quotes; empty when absent.
  std::string name() const;
};

/// The entries of `llvm-dwarfdump --debug-info` output, in order.
std::vector<Die> parse_debug_info(const std::string& text);

/// The entry with this tag and name (and parent, when given); a test failure and
/// nullptr when absent.
const Die* find(const std::vector<Die>& dies, const std::string& tag, const std::string& name,
                const std::string& parent = "");
/// Every entry with this tag whose enclosing entry is named `parent` (any, when empty).
std::vector<const Die*> find_all(const std::vector<Die>& dies, const std::string& tag,
                                 const std::string& parent = "");
/// The text of `attribute`: "<absent>" when the entry does not have it, "<no entry>"
/// for nullptr.
std::string value(const Die* die, const char* attribute);
/// What the DW_AT_type of `die` refers to, by the name llvm-dwarfdump resolves
/// ("\"int *\""), or what value() says.
std::string type_of(const Die* die);

}  // namespace quor_test
