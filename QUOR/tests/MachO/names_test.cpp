// The names of the header enumerations are the constant names of the Java enums:
// each value has one fixed name, and every name is a valid Java identifier.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QUOR/MachO/EnumToString.hpp"

using QUOR::MachO::Header;
using QUOR::MachO::to_string;

namespace {

using CPU = Header::CPU_TYPE;
using FT = Header::FILE_TYPE;

// The 64-bit types are the 32-bit value with 0x01000000 added, as 7 and 0x01000007 show. The last
// three rows have no type of their own: zero, an unused number, and that flag without a base type.
const std::vector<std::pair<uint32_t, const char*>> kCpuNames = {
    {0xFFFFFFFF, "ANY"},
    {1, "VAX"},
    {6, "MC680X0"},
    {7, "X86"},
    {0x01000007, "X86_64"},
    {10, "MC98000"},
    {11, "HPPA"},
    {12, "ARM"},
    {0x0100000C, "ARM64"},
    {0x0200000C, "ARM64_32"},
    {13, "MC88000"},
    {14, "SPARC"},
    {15, "I860"},
    {18, "POWERPC"},
    {0x01000012, "POWERPC64"},
    {0, "UNKNOWN"},
    {8, "UNKNOWN"},
    {0x01000000, "UNKNOWN"},
};

// The named values run from 1 to 0xE without a gap; 0 and 0xF test just outside both ends.
const std::vector<std::pair<uint32_t, const char*>> kFileNames = {
    {0x1, "OBJECT"},         {0x2, "EXECUTE"},   {0x3, "FVMLIB"},      {0x4, "CORE"},
    {0x5, "PRELOAD"},        {0x6, "DYLIB"},     {0x7, "DYLINKER"},    {0x8, "BUNDLE"},
    {0x9, "DYLIB_STUB"},     {0xA, "DSYM"},      {0xB, "KEXT_BUNDLE"}, {0xC, "FILESET"},
    {0xD, "GPU_EXECUTE"},    {0xE, "GPU_DYLIB"}, {0, "UNKNOWN"},       {0xF, "UNKNOWN"},
    {0xFFFFFFFF, "UNKNOWN"},
};

// Takes letters, digits and underscores only, with no digit in front; narrower than Java, which
// also allows a dollar sign.
bool is_java_identifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char ch : name) {
    // The cast is needed because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  }
  return true;
}

// Checks one enumeration against its table, with raw numbers cast to E so that values without an
// enumerator are covered too.
template <class E>
void expect_names(const std::vector<std::pair<uint32_t, const char*>>& table) {
  std::set<std::string> seen;
  for (const auto& [value, name] : table) {
    std::string got = to_string(static_cast<E>(value));
    EXPECT_EQ(got, name) << "value " << value;
    EXPECT_TRUE(is_java_identifier(got)) << got;
    // insert reports false for a name already seen. Only UNKNOWN may repeat, since two values
    // under one name could not be told apart in Java.
    EXPECT_TRUE(seen.insert(got).second || got == "UNKNOWN") << got << " names two values";
  }
}

TEST(Names, CpuTypesHaveTheirJavaNames) { expect_names<CPU>(kCpuNames); }
TEST(Names, FileTypesHaveTheirJavaNames) { expect_names<FT>(kFileNames); }

}  // namespace
