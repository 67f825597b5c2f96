/*
 * Turns the library's field lists into a table the tests use to place fields, predict what a
 * reader returns and generate C source. The .def files are included with macros that append one
 * entry per field; load_config_layout then picks the offsets and widths of one form and sorts
 * them, and the other functions work from that layout. Placed fields point into the static table,
 * which is not changed once built.
 */
#include "PE/load_config_fields.hpp"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

#include "PE/crafted.hpp"

namespace quor_pe_test {
namespace {

using QUOR::PE::CodeIntegrity;
using QUOR::PE::LoadConfiguration;
using Value = std::optional<uint64_t>;

template <class T>
Value widen(const std::optional<T>& v) {
  // Widens the value to 64 bits and keeps an absent one absent, so zero and missing stay distinct.
  return v ? Value(*v) : std::nullopt;
}

// Where llvm-readobj-14 names a field otherwise than the PE format does.
std::string readobj_key(const std::string& pe_name) {
  static const std::map<std::string, std::string> renamed = {
      {"GuardCFCheckFunctionPointer", "GuardCFCheckFunction"},
      {"GuardCFDispatchFunctionPointer", "GuardCFCheckDispatch"},
  };
  auto it = renamed.find(pe_name);
  return it == renamed.end() ? pe_name : it->second;
}

std::vector<LoadConfigField> make_fields() {
  std::vector<LoadConfigField> out;
  auto add = [&out](LoadConfigField f) {
    f.readobj_key = readobj_key(f.pe_name);
    out.push_back(std::move(f));
  };
// The list gives offset and width per form, but the entry takes both offsets first and then both
// widths; keep this reordering when editing.
#define QUOR_PE_LC_PLAIN(name, pe_name, o32, w32, o64, w64) \
  add({#name, pe_name, "", o32, o64, w32, w64, true, false, \
       [](const LoadConfiguration& c) { return Value(c.name()); }});
#define QUOR_PE_LC_OPTIONAL(name, pe_name, o32, w32, o64, w64) \
  add({#name, pe_name, "", o32, o64, w32, w64, false, false,   \
       [](const LoadConfiguration& c) { return widen(c.name()); }});
#define QUOR_PE_LC_CODE_INTEGRITY(name, pe_name, o32, o64) add_code_integrity(o32, o64);
  // Defined before LoadConfiguration.def is included, because the macro above expands to a call of
  // it there. Record fields get their offset from the record's start in each form, while their
  // widths are the same in both.
  auto add_code_integrity = [&add](uint64_t o32, uint64_t o64) {
#define QUOR_PE_CI_FIELD(name, pe_name, offset, width)                                        \
  add({"code_integrity." #name, pe_name, "", o32 + offset, o64 + offset, width, width, false, \
       true, [](const LoadConfiguration& c) {                                                 \
         return c.code_integrity() ? Value(c.code_integrity()->name()) : std::nullopt;        \
       }});
#include "QUOR/PE/CodeIntegrity.def"
  };
#include "QUOR/PE/LoadConfiguration.def"
  return out;
}

}  // namespace

const std::vector<LoadConfigField>& load_config_fields() {
  static const std::vector<LoadConfigField> table = make_fields();
  return table;
}

std::vector<PlacedField> load_config_layout(bool pe32_plus) {
  std::vector<PlacedField> placed;
  for (const auto& f : load_config_fields()) {
    placed.push_back(
        {&f, pe32_plus ? f.pe64_offset : f.pe32_offset, pe32_plus ? f.pe64_width : f.pe32_width});
  }
  // load_config_full_size relies on this order, since it takes the last entry as the structure's
  // end.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const PlacedField& a, const PlacedField& b) { return a.offset < b.offset; });
  return placed;
}

uint64_t load_config_full_size(bool pe32_plus) {
  const auto layout = load_config_layout(pe32_plus);
  return layout.back().offset + layout.back().width;
}

uint64_t load_config_offset(bool pe32_plus, const std::string& name) {
  for (const auto& p : load_config_layout(pe32_plus)) {
    if (p.field->name == name) return p.offset;
  }
  // Throwing exposes a misspelt name; returning 0 would silently select the Size field.
  throw std::invalid_argument("no load-configuration field " + name);
}

std::optional<uint64_t> expected_field(const PlacedField& field, const std::vector<uint8_t>& bytes,
                                       uint64_t declared_size, bool pe32_plus) {
  if (field.offset == 0) return declared_size;  // Size itself is always read
  // Both Size and the bytes present bound a read. With Size 0x1000 and 100 bytes, an 8-byte field
  // at offset 96 ends at 104 and is cut: a plain field then reads 0, an optional one is absent.
  const uint64_t limit = std::min<uint64_t>(declared_size, bytes.size());
  if (field.field->code_integrity) {
    const uint64_t start = load_config_offset(pe32_plus, "code_integrity.flags");
    // The record is present as a whole or not at all, even if the requested field itself would
    // fit.
    if (start + CodeIntegrity::SIZE > limit) return std::nullopt;
  } else if (field.offset + field.width > limit) {
    return field.field->plain ? std::optional<uint64_t>(0) : std::nullopt;
  }
  return get(bytes, field.offset, field.width);
}

namespace {

const char* c_type(unsigned width) {
  // Uses long long for eight bytes because long has only four on Windows targets.
  return width == 2 ? "unsigned short" : width == 4 ? "unsigned int" : "unsigned long long";
}

}  // namespace

std::string load_config_source(bool pe32_plus, bool chpe, uint64_t declared,
                               const std::vector<uint8_t>& bytes) {
  std::ostringstream c;
  // One version word, 2, followed by 22 fields counting up from 0x80000100.
  c << "struct chpe { unsigned int v[23]; };\n"
       "const struct chpe chpe_md = {{2";
  for (unsigned i = 0; i < 22; ++i) c << ", " << 0x80000100u + i;
  // Packing stops the compiler from adding padding that would shift members off their listed
  // offsets. The linker finds the structure by the name _load_config_used.
  c << "}};\n#pragma pack(push, 1)\nstruct lc {\n";
  const auto layout = load_config_layout(pe32_plus);
  for (size_t i = 0; i < layout.size(); ++i)
    c << "  " << c_type(layout[i].width) << " f" << i << ";\n";
  c << "};\n#pragma pack(pop)\nconst struct lc _load_config_used = {\n";
  for (const auto& field : layout) {
    if (chpe && field.field->name == "chpe_metadata_pointer") {
      // Only the linker knows this address, so expect_load_config skips the field for such images.
      c << "  (unsigned long long)&chpe_md,\n";
    } else {
      // There is no bounds check against Size here, so bytes must cover the full layout even when
      // declared is smaller.
      c << "  " << (field.offset == 0 ? declared : get(bytes, field.offset, field.width)) << "u,\n";
    }
  }
  c << "};\nint main(void) { return 0; }\n";
  return c.str();
}

}  // namespace quor_pe_test
