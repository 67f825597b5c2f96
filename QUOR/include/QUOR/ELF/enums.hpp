#pragma once
// The ELF numbers QUOR interprets. Scoped, and named without the PT_/SHT_/DT_
// prefixes, so that they never meet the macros of a system <elf.h>; values a file
// holds but that are not listed stay representable.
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
  UNUSED = 0,
  LOAD = 1,
  DYNAMIC = 2,
  INTERP = 3,
  NOTE = 4,
  SHLIB = 5,
  PHDR = 6,
  TLS = 7,
  GNU_EH_FRAME = 0x6474e550,
  GNU_STACK = 0x6474e551,
  GNU_RELRO = 0x6474e552,
  GNU_PROPERTY = 0x6474e553,
};

enum class SECTION_TYPES : uint32_t {
  UNUSED = 0,
  PROGBITS = 1,
  SYMTAB = 2,
  STRTAB = 3,
  RELA = 4,
  HASH = 5,
  DYNAMIC = 6,
  NOTE = 7,
  NOBITS = 8,
  REL = 9,
  SHLIB = 10,
  DYNSYM = 11,
  INIT_ARRAY = 14,
  FINI_ARRAY = 15,
  PREINIT_ARRAY = 16,
  GROUP = 17,
  SYMTAB_SHNDX = 18,
  RELR = 19,
  GNU_HASH = 0x6ffffff6,
  GNU_VERDEF = 0x6ffffffd,
  GNU_VERNEED = 0x6ffffffe,
  GNU_VERSYM = 0x6fffffff,
};

enum class DYNAMIC_TAGS : uint64_t {
  END = 0,
  NEEDED = 1,
  PLTRELSZ = 2,
  PLTGOT = 3,
  HASH = 4,
  STRTAB = 5,
  SYMTAB = 6,
  RELA = 7,
  RELASZ = 8,
  RELAENT = 9,
  STRSZ = 10,
  SYMENT = 11,
  INIT = 12,
  FINI = 13,
  SONAME = 14,
  RPATH = 15,
  SYMBOLIC = 16,
  REL = 17,
  RELSZ = 18,
  RELENT = 19,
  PLTREL = 20,
  DEBUGGER_HOOK = 21,
  TEXTREL = 22,
  JMPREL = 23,
  BIND_NOW = 24,
  INIT_ARRAY = 25,
  FINI_ARRAY = 26,
  INIT_ARRAYSZ = 27,
  FINI_ARRAYSZ = 28,
  RUNPATH = 29,
  FLAGS = 30,
  RELRSZ = 35,
  RELR = 36,
  RELRENT = 37,
  GNU_HASH = 0x6ffffef5,
  FLAGS_1 = 0x6ffffffb,
};

}  // namespace QUOR::ELF
