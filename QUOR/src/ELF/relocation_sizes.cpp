// Width of the field each relocation type writes, from the psABI of each machine.
// Instruction relocations patch a whole instruction: 32 bits on Arm and AArch64,
// 16 for the Thumb-1 forms. Types outside the tables (gaps, NONE, COPY, markers
// such as R_ARM_V4BX's companions) write no field of their own and answer 0.
#include <array>

#include "ELF/stages.hpp"

namespace QUOR::ELF::detail {
namespace {

// Placeholders resolved against the file's word size, for the "wordclass" fields
// that the ILP32 variants (x32) make 32 bits wide.
constexpr uint16_t kWord = 0xffff;
constexpr uint16_t kTwoWords = 0xfffe;

struct TypeRange {
  uint32_t first, last;
  uint16_t bits;
};

constexpr TypeRange kX86_64[] = {
    {1, 1, 64},   {2, 4, 32},   {6, 8, kWord},       {9, 11, 32},     {12, 13, 16}, {14, 15, 8},
    {16, 18, 64}, {19, 23, 32}, {24, 25, 64},        {26, 26, 32},    {27, 31, 64}, {32, 32, 32},
    {33, 33, 64}, {34, 34, 32}, {36, 36, kTwoWords}, {37, 37, kWord}, {38, 38, 64}, {39, 45, 32},
};

constexpr TypeRange kI386[] = {
    {1, 4, 32},  {6, 11, 32},  {14, 19, 32}, {20, 21, 16},
    {22, 23, 8}, {24, 39, 32}, {41, 41, 64}, {42, 43, 32},
};

constexpr TypeRange kAArch64[] = {
    {257, 257, 64}, {258, 258, 32}, {259, 259, 16},   {260, 260, 64},    {261, 261, 32},
    {262, 262, 16}, {263, 280, 32}, {282, 293, 32},   {299, 306, 32},    {307, 307, 64},
    {308, 315, 32}, {512, 573, 32}, {1025, 1030, 64}, {1031, 1031, 128}, {1032, 1032, 64},
};

constexpr TypeRange kArm[] = {
    {1, 4, 32},     {5, 5, 16},     {6, 6, 32},     {7, 7, 16},     {8, 8, 8},
    {9, 10, 32},    {11, 11, 16},   {12, 13, 32},   {14, 14, 16},   {15, 19, 32},
    {21, 51, 32},   {52, 52, 16},   {53, 99, 32},   {102, 103, 16}, {104, 111, 32},
    {129, 129, 16}, {130, 131, 32}, {132, 135, 16}, {160, 160, 32},
};

struct MachineTable {
  ARCH machine;
  bool is64;
  const TypeRange* begin;
  const TypeRange* end;
};

template <size_t N>
constexpr MachineTable table(ARCH machine, bool is64, const TypeRange (&ranges)[N]) {
  return {machine, is64, ranges, ranges + N};
}

// AArch64's ILP32 ABI numbers its relocations differently; only LP64 has a table.
constexpr std::array<MachineTable, 5> kTables = {{
    table(ARCH::X86_64, true, kX86_64),
    table(ARCH::X86_64, false, kX86_64),
    table(ARCH::I386, false, kI386),
    table(ARCH::AARCH64, true, kAArch64),
    table(ARCH::ARM, false, kArm),
}};

struct RelativeType {
  ARCH machine;
  uint32_t type;
};
constexpr RelativeType kRelative[] = {
    {ARCH::X86_64, 8}, {ARCH::I386, 8},      {ARCH::AARCH64, 1027}, {ARCH::ARM, 23},
    {ARCH::RISCV, 3},  {ARCH::LOONGARCH, 3}, {ARCH::PPC64, 22},     {ARCH::PPC, 22},
    {ARCH::S390, 12},  {ARCH::SPARC, 22},    {ARCH::SPARCV9, 22},   {ARCH::MIPS, 3},
};

}  // namespace

size_t relocation_size(uint16_t machine, bool is64, uint32_t type) {
  for (const auto& t : kTables) {
    if (static_cast<uint16_t>(t.machine) != machine || t.is64 != is64) continue;
    for (const TypeRange* r = t.begin; r != t.end; ++r) {
      if (type < r->first || type > r->last) continue;
      const size_t word = is64 ? 64 : 32;
      if (r->bits == kWord) return word;
      if (r->bits == kTwoWords) return 2 * word;
      return r->bits;
    }
    return 0;
  }
  return 0;
}

uint32_t relative_relocation_type(uint16_t machine) {
  for (const auto& r : kRelative) {
    if (static_cast<uint16_t>(r.machine) == machine) return r.type;
  }
  return 0;
}

}  // namespace QUOR::ELF::detail
