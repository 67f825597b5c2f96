#pragma once
// Crafted exception tables at their worst for memory and time: many entries, all
// pointing to one unwind record, and a full table of packed entries. Shared by the
// memory bounds (tests/memory) and quor_pe_bench.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "PE/crafted.hpp"

namespace quor_pe_test {

struct CraftedTable {
  const char* name;  // a file-name slug
  CraftedImage (*image)(uint32_t entries);
  /// Written with holes where the image is all zeros.
  bool sparse;
};
/// How a test that takes a table as its parameter names it.
inline void PrintTo(const CraftedTable& table, std::ostream* os) { *os << table.name; }

/// ARM64 entries sharing one extended .xdata header with no scopes and no codes; the
/// same shape as a table of zeros written sparse (each entry points to RVA 0, whose
/// "MZ" word reads as such a header); x86-64 entries sharing one UNWIND_INFO record.
const std::vector<CraftedTable>& shared_record_tables();
/// An ARM64 table of packed entries only.
CraftedImage packed_arm64_table(uint32_t entries);

/// Writes `table` with `entries` entries to the scratch folder; returns its path, or
/// "" when it cannot be written.
std::string write_table(const CraftedTable& table, uint32_t entries);

}  // namespace quor_pe_test
