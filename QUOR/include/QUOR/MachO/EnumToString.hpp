#pragma once
// Names of the Mach-O header enumerations. The names are valid Java identifiers
// (the Java side has one enum constant per name), and every other value is "UNKNOWN".
//
// CPU_TYPE:  ANY VAX MC680X0 X86 X86_64 MC98000 HPPA ARM ARM64 ARM64_32 MC88000 SPARC
//            I860 POWERPC POWERPC64 UNKNOWN
// FILE_TYPE: OBJECT EXECUTE FVMLIB CORE PRELOAD DYLIB DYLINKER BUNDLE DYLIB_STUB DSYM
//            KEXT_BUNDLE FILESET GPU_EXECUTE GPU_DYLIB UNKNOWN
#include "QUOR/MachO/Header.hpp"

namespace QUOR::MachO {

const char* to_string(Header::CPU_TYPE type);
const char* to_string(Header::FILE_TYPE type);

}  // namespace QUOR::MachO
