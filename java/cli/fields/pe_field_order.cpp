// Built and run when the build is configured, it writes the inspector's resource
// quor/cli/pe-field-order.txt: the Java getters of each PE record in the order of its
// fields, from QUOR's field lists and the bridge's names of their getters, so that the
// inspector shows them in the structure's order. A "[Record]" line, then one quoted
// getter a line.
#include <cstdio>

#include "pe/java_names.hpp"

namespace {
void getter(const std::string& name) { std::printf("\"%s\"\n", name.c_str()); }
}  // namespace

int main() {
  using quor_jni::pe::java_getter_name;
  std::puts("[LoadConfiguration]");
#define QUOR_PE_LC_PLAIN(name, pe_name, o32, w32, o64, w64) \
  getter(java_getter_name(#name, quor_jni::pe::kLoadConfigurationNames));
#define QUOR_PE_LC_OPTIONAL(name, pe_name, o32, w32, o64, w64) \
  getter(java_getter_name(#name, quor_jni::pe::kLoadConfigurationNames));
#define QUOR_PE_LC_CODE_INTEGRITY(name, pe_name, o32, o64) \
  getter(java_getter_name(#name, quor_jni::pe::kLoadConfigurationNames));
#define QUOR_PE_LC_CHPE_METADATA(name) \
  getter(java_getter_name(#name, quor_jni::pe::kLoadConfigurationNames));
#include "QUOR/PE/LoadConfiguration.def"
  std::puts("[CodeIntegrity]");
#define QUOR_PE_CI_FIELD(name, pe_name, offset, width) \
  getter(java_getter_name(#name, quor_jni::pe::kCodeIntegrityNames));
#include "QUOR/PE/CodeIntegrity.def"
  std::puts("[CHPEMetadataARM64]");
#define QUOR_PE_CHPE_ARM64_FIELD(name) \
  getter(java_getter_name(#name, quor_jni::pe::kCHPEMetadataARM64Names));
#include "QUOR/PE/CHPEMetadataARM64.def"
  return std::fflush(stdout) == 0 ? 0 : 1;
}
