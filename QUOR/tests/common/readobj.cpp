/*
 * Runs llvm-readobj and turns its nested text into flat key/value maps. The block reader walks the
 * text line by line, using a depth counter and a stack of open matching blocks to decide which map
 * a line belongs to. Values stay text until a caller converts one to a number.
 */
#include "common/readobj.hpp"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace quor_test::support {

namespace {

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  const size_t e = s.find_last_not_of(" \t\r");
  // For a lone "\r", b is 0 and e is npos, so the length wraps to 0 and the result is still empty.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "__text (5F 5F 74 65 78 74 00)" -> "__text"; "name (0x1F)" stays as it is.
std::string without_dump(const std::string& value) {
  const size_t open = value.rfind(" (");
  if (open == std::string::npos || value.back() != ')') return value;
  const std::string dump = value.substr(open + 2, value.size() - open - 3);
  for (size_t i = 0; i < dump.size(); ++i) {
    const bool hex = std::isxdigit(static_cast<unsigned char>(dump[i])) != 0;
    // Every third character must be a space and the others hex digits; the x of "0x1F" fails this,
    // so such a value is kept whole.
    if (i % 3 == 2 ? dump[i] != ' ' : !hex) return value;
  }
  // Whole byte pairs joined by single spaces have length 3n - 1: "5F 5F" is 5, and 5 % 3 is 2. An
  // empty "()" is kept.
  return dump.size() % 3 == 2 ? value.substr(0, open) : value;
}

}  // namespace

Output readobj(const std::string& flags, const std::string& path) {
  return run(quote(tool::llvm_readobj) + " " + flags + " " + quote(path));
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
    if (flags != std::string::npos && !open.empty()) {
      blocks[open.back().first].emplace(t.substr(0, flags), t.substr(flags + 3));
    }
    const char last = t.back();
    if (last == '{' || last == '[' || flags != std::string::npos) {
      if (trim(t.substr(0, t.size() - 1)) == kind) {
        blocks.emplace_back();
        // The depth is stored before the increment below, so it equals the depth after the
        // matching close has been counted.
        open.emplace_back(blocks.size() - 1, depth);
      }
      ++depth;
      continue;
    }
    if (t == "}" || t == "]") {
      --depth;
      if (!open.empty() && open.back().second == depth) open.pop_back();
      continue;
    }
    const size_t colon = t.find(": ");
    if (colon == std::string::npos || open.empty()) continue;
    // The innermost open block of the kind takes the line, so blocks of other kinds nested in it
    // are flattened into its map.
    auto& block = blocks[open.back().first];
    // Nested blocks repeat their keys: the n-th repetition is stored as "key#n".
    std::string key = t.substr(0, colon);
    for (int n = 1; block.count(key); ++n) key = t.substr(0, colon) + "#" + std::to_string(n);
    block.emplace(key, without_dump(trim(t.substr(colon + 2))));
  }
  return blocks;
}

uint64_t readobj_number(const std::string& value) {
  if (value == "Yes") return 1;
  if (value == "No") return 0;
  std::string v = value;
  const size_t paren = v.rfind("(0x");
  if (paren != std::string::npos) v = v.substr(paren + 1);
  // Base 0 accepts both "0x1F" and "31", and parsing stops at the closing parenthesis. Text that
  // starts with no number gives 0.
  return std::strtoull(v.c_str(), nullptr, 0);
}

}  // namespace quor_test::support
