/*
 * Gives the printable name of a Mach-O CPU or file type by scanning a constant table for its
 * value. Each to_string() overload picks the table for its enumeration, and both share one lookup.
 */
#include "QUOR/MachO/EnumToString.hpp"

#include <iterator>

namespace QUOR::MachO {
namespace {

template <class E>
struct Name {
  E value;
  const char* name;
};

// Returns a string literal, so the caller never frees it. The first matching row wins, and a value
// without a row gives "UNKNOWN" rather than null.
template <class E, size_t N>
const char* find_name(const Name<E> (&table)[N], E value) {
  for (const auto& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return "UNKNOWN";
}

using CPU = Header::CPU_TYPE;
// An enumerator added to the header needs a row here too; without one it still compiles but prints
// as "UNKNOWN".
constexpr Name<CPU> CPU_NAMES[] = {
    {CPU::ANY, "ANY"},           {CPU::VAX, "VAX"},         {CPU::MC680X0, "MC680X0"},
    {CPU::X86, "X86"},           {CPU::X86_64, "X86_64"},   {CPU::MC98000, "MC98000"},
    {CPU::HPPA, "HPPA"},         {CPU::ARM, "ARM"},         {CPU::ARM64, "ARM64"},
    {CPU::ARM64_32, "ARM64_32"}, {CPU::MC88000, "MC88000"}, {CPU::SPARC, "SPARC"},
    {CPU::I860, "I860"},         {CPU::POWERPC, "POWERPC"}, {CPU::POWERPC64, "POWERPC64"},
};

using FT = Header::FILE_TYPE;
constexpr Name<FT> FILE_NAMES[] = {
    {FT::OBJECT, "OBJECT"},           {FT::EXECUTE, "EXECUTE"},
    {FT::FVMLIB, "FVMLIB"},           {FT::CORE, "CORE"},
    {FT::PRELOAD, "PRELOAD"},         {FT::DYLIB, "DYLIB"},
    {FT::DYLINKER, "DYLINKER"},       {FT::BUNDLE, "BUNDLE"},
    {FT::DYLIB_STUB, "DYLIB_STUB"},   {FT::DSYM, "DSYM"},
    {FT::KEXT_BUNDLE, "KEXT_BUNDLE"}, {FT::FILESET, "FILESET"},
    {FT::GPU_EXECUTE, "GPU_EXECUTE"}, {FT::GPU_DYLIB, "GPU_DYLIB"},
};

}  // namespace

const char* to_string(Header::CPU_TYPE type) { return find_name(CPU_NAMES, type); }
const char* to_string(Header::FILE_TYPE type) { return find_name(FILE_NAMES, type); }

}  // namespace QUOR::MachO
