#pragma once
// Reads what llvm-readobj prints: nested `Kind {` blocks of "Key: value" lines.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/toolchain.hpp"

namespace quor_test::support {

/// What `llvm-readobj <flags> <path>` prints.
Output readobj(const std::string& flags, const std::string& path);

/// The "Key: value" lines of every `<kind> {` or `<kind> [` block of llvm-readobj
/// output, in order, with the lines of the blocks nested in it; a key that comes
/// again is stored as "key#1", "key#2", ... A value that carries a raw dump of its
/// bytes ("__text (5F 5F 74 ...)") keeps only its text; "Flags [ (0x1)" is stored as
/// the value "(0x1)" of "Flags".
std::vector<std::map<std::string, std::string>> readobj_blocks(const std::string& text,
                                                               const std::string& kind);
/// A value of llvm-readobj output as a number: "0x1F", "31", "name (0x1F)", "Yes"/"No".
uint64_t readobj_number(const std::string& value);

}  // namespace quor_test::support
