/*
 * Resolves a shape that missed the recent-slot cache: searches the known keys, declares an
 * abbreviation if there is none, and refills the slot.
 */
#include "DWARF/abbreviations.hpp"

#include <algorithm>
#include <stdexcept>

namespace QUOR::dwarf::detail {

uint64_t Abbreviations::code_of_new(Slot& slot, uint64_t key) {
  if (key == 0) throw std::logic_error("a DIE whose shape has no key");
  auto found = std::find(keys_.begin(), keys_.end(), key);
  const uint64_t code = static_cast<uint64_t>(found - keys_.begin()) + 1;
  if (found == keys_.end()) {  // a new shape: a new abbreviation
    keys_.push_back(key);
    table_.uleb(code);
    table_.uleb(kTags[(key & 31) - 1]);
    table_.u8(key >> 5 & 1);
    // Takes the numbers lowest bits first, the order add() packed them in; no number is 0, so 0
    // ends the list.
    for (uint64_t rest = key >> ShapeKey::kFirstAttribute; rest != 0; rest >>= 5) {
      const AttributeForm& pair = kAttributeForms[(rest & 31) - 1];
      table_.uleb(pair.attribute);
      table_.uleb(pair.form);
    }
    table_.u8(0);
    table_.u8(0);
  }
  slot = {key, code};
  return code;
}

}  // namespace QUOR::dwarf::detail
