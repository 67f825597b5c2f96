// Preprocessed at build time into the inspector's resource quor/cli/pe-field-order.txt:
// the Java getters of each PE record in the order of its fields, from QUOR's field
// lists, so that the inspector shows them in the structure's order.
[LoadConfiguration]
#define QUOR_PE_LC_PLAIN(name, pe_name, java, native, o32, w32, o64, w64) java
#define QUOR_PE_LC_OPTIONAL(name, pe_name, java, native, o32, w32, o64, w64) java
#define QUOR_PE_LC_CODE_INTEGRITY(name, pe_name, java, native, o32, o64) java
#define QUOR_PE_LC_CHPE_METADATA(name, java, native) java
#include "QUOR/PE/LoadConfiguration.def"
[CodeIntegrity]
#define QUOR_PE_CI_FIELD(name, pe_name, java, native, offset, width) java
#include "QUOR/PE/CodeIntegrity.def"
[CHPEMetadataARM64]
#define QUOR_PE_CHPE_ARM64_FIELD(name, java, native) java
#include "QUOR/PE/CHPEMetadataARM64.def"
