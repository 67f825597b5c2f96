#pragma once
// The ELF numbers QUOR interprets. Scoped so that they never meet the macros of a
// system <elf.h>; values a file holds but that are not listed stay representable.
#include <cstdint>

namespace QUOR::ELF {

enum class ELF_CLASS : uint8_t { NONE = 0, ELF32 = 1, ELF64 = 2 };
enum class ELF_DATA : uint8_t { NONE = 0, LSB = 1, MSB = 2 };

enum class E_TYPE : uint16_t { NONE = 0, REL = 1, EXEC = 2, DYN = 3, CORE = 4 };

/// e_machine values of the architectures QUOR knows by name.
enum class ARCH : uint16_t {
  NONE = 0,
  SPARC = 2,
  I386 = 3,
  M68K = 4,
  MIPS = 8,
  MIPS_RS3_LE = 10,
  PPC = 20,
  PPC64 = 21,
  S390 = 22,
  ARM = 40,
  SPARCV9 = 43,
  IA_64 = 50,
  X86_64 = 62,
  AARCH64 = 183,
  RISCV = 243,
  LOONGARCH = 258,
};

enum class SEGMENT_TYPES : uint32_t {
  PT_NULL = 0,
  PT_LOAD = 1,
  PT_DYNAMIC = 2,
  PT_INTERP = 3,
  PT_NOTE = 4,
  PT_SHLIB = 5,
  PT_PHDR = 6,
  PT_TLS = 7,
  PT_GNU_EH_FRAME = 0x6474e550,
  PT_GNU_STACK = 0x6474e551,
  PT_GNU_RELRO = 0x6474e552,
  PT_GNU_PROPERTY = 0x6474e553,
};

enum class SECTION_TYPES : uint32_t {
  SHT_NULL = 0,
  SHT_PROGBITS = 1,
  SHT_SYMTAB = 2,
  SHT_STRTAB = 3,
  SHT_RELA = 4,
  SHT_HASH = 5,
  SHT_DYNAMIC = 6,
  SHT_NOTE = 7,
  SHT_NOBITS = 8,
  SHT_REL = 9,
  SHT_SHLIB = 10,
  SHT_DYNSYM = 11,
  SHT_INIT_ARRAY = 14,
  SHT_FINI_ARRAY = 15,
  SHT_PREINIT_ARRAY = 16,
  SHT_GROUP = 17,
  SHT_SYMTAB_SHNDX = 18,
  SHT_RELR = 19,
  SHT_GNU_HASH = 0x6ffffff6,
  SHT_GNU_VERDEF = 0x6ffffffd,
  SHT_GNU_VERNEED = 0x6ffffffe,
  SHT_GNU_VERSYM = 0x6fffffff,
};

enum class DYNAMIC_TAGS : uint64_t {
  DT_NULL = 0,
  DT_NEEDED = 1,
  DT_PLTRELSZ = 2,
  DT_PLTGOT = 3,
  DT_HASH = 4,
  DT_STRTAB = 5,
  DT_SYMTAB = 6,
  DT_RELA = 7,
  DT_RELASZ = 8,
  DT_RELAENT = 9,
  DT_STRSZ = 10,
  DT_SYMENT = 11,
  DT_INIT = 12,
  DT_FINI = 13,
  DT_SONAME = 14,
  DT_RPATH = 15,
  DT_SYMBOLIC = 16,
  DT_REL = 17,
  DT_RELSZ = 18,
  DT_RELENT = 19,
  DT_PLTREL = 20,
  DT_DEBUG = 21,
  DT_TEXTREL = 22,
  DT_JMPREL = 23,
  DT_BIND_NOW = 24,
  DT_INIT_ARRAY = 25,
  DT_FINI_ARRAY = 26,
  DT_INIT_ARRAYSZ = 27,
  DT_FINI_ARRAYSZ = 28,
  DT_RUNPATH = 29,
  DT_FLAGS = 30,
  DT_RELRSZ = 35,
  DT_RELR = 36,
  DT_RELRENT = 37,
  DT_GNU_HASH = 0x6ffffef5,
  DT_FLAGS_1 = 0x6ffffffb,
};

}  // namespace QUOR::ELF
