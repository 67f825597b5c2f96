/*
 * Output of the tool is read line by line into a flat vector of entries, where nesting survives
 * only as a depth and the name of the parent. Lookups scan that vector in order and hand out
 * pointers into it, so it must outlive them and stay unchanged. A failed lookup gives nullptr,
 * which value() and type_of() turn into a placeholder text, so tests can chain the calls.
 */
#include "DWARF/dwarfdump.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quor_test {

support::Output dwarfdump(const std::string& flags, const std::string& path) {
  // The flags go in unquoted, so one string may hold several of them.
  return support::run(std::string(support::tool::llvm_dwarfdump) + " " + flags + " " +
                      support::quote(path));
}

void expect_verifies(const std::string& path) {
  const support::Output verify = dwarfdump("--verify", path);
  EXPECT_EQ(verify.status, 0) << verify.text;
  EXPECT_NE(verify.text.find("No errors."), std::string::npos) << verify.text;
}

const std::string* Die::attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Relies on the closing parenthesis being gone already: "main" with its quotes has 6 characters,
// and substr(1, 4) gives main.
std::string Die::name() const {
  const std::string* value = attribute("DW_AT_name");
  return value && value->size() >= 2 ? value->substr(1, value->size() - 2) : std::string();
}

std::vector<Die> parse_debug_info(const std::string& text) {
  static const std::regex die_line(R"(^0x([0-9a-f]+):( +)(DW_TAG_\w+|NULL))");
  static const std::regex attribute_line(R"(^ +(DW_AT_\w+)\s+\((.*)$)");
  std::vector<Die> dies;
  std::vector<std::string> names;  // by depth
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (std::regex_search(line, m, die_line)) {
      Die die;
      die.offset = std::stoull(m[1].str(), nullptr, 16);
      // One space follows the colon for the unit and two more for each level: 1, 3 and 5 spaces
      // give depths 0, 1 and 2.
      die.depth = static_cast<int>(m[2].length() - 1) / 2;
      die.tag = m[3].str();
      // Makes names[depth] writable for this entry's own DW_AT_name and drops deeper names, left
      // from an earlier subtree.
      names.resize(die.depth + 1);
      die.parent = die.depth > 0 ? names[die.depth - 1] : std::string();
      dies.push_back(die);
    } else if (!dies.empty() && std::regex_search(line, m, attribute_line)) {
      dies.back().attributes.emplace_back(m[1].str(), m[2].str());
      if (m[1] == "DW_AT_name") {
        std::string quoted = m[2].str();  // "name")
        // Here the parenthesis is still attached, so three characters go: 7 for main become
        // substr(1, 4).
        names[dies.back().depth] = quoted.size() >= 3 ? quoted.substr(1, quoted.size() - 3) : "";
      }
    } else if (!dies.empty() && !dies.back().attributes.empty() && !line.empty()) {
      // A value spread over several lines (a range list): kept whole, trimmed.
      auto& value = dies.back().attributes.back().second;
      size_t first = line.find_first_not_of(' ');
      value += " " + line.substr(first);
    }
  }
  // Each value was read with the parenthesis that closes it.
  for (Die& die : dies) {
    for (auto& attribute : die.attributes) {
      // Waits until the values are complete, because a range such as [0x10, 0x20) ends in a
      // parenthesis of its own; just the last one is dropped.
      if (!attribute.second.empty() && attribute.second.back() == ')') attribute.second.pop_back();
    }
  }
  return dies;
}

const Die* find(const std::vector<Die>& dies, const std::string& tag, const std::string& name,
                const std::string& parent) {
  for (const Die& die : dies) {
    if (die.tag == tag && die.name() == name && (parent.empty() || die.parent == parent)) {
      return &die;
    }
  }
  // Does not stop the test, so the caller goes on with nullptr.
  ADD_FAILURE() << "no " << tag << " named '" << name << "' under '" << parent << "'";
  return nullptr;
}

std::vector<const Die*> find_all(const std::vector<Die>& dies, const std::string& tag,
                                 const std::string& parent) {
  std::vector<const Die*> found;
  for (const Die& die : dies) {
    if (die.tag == tag && (parent.empty() || die.parent == parent)) found.push_back(&die);
  }
  return found;
}

std::string value(const Die* die, const char* attribute) {
  if (die == nullptr) return "<no entry>";
  const std::string* text = die->attribute(attribute);
  return text ? *text : "<absent>";
}

std::string type_of(const Die* die) {
  std::string text = value(die, "DW_AT_type");
  size_t quote = text.find('"');
  // 0x0000002a "int" becomes "int", still quoted; a text without a quote, such as <absent>, passes
  // through whole.
  return quote == std::string::npos ? text : text.substr(quote);
}

}  // namespace quor_test
