#pragma once
#include <cstdint>
#include <string>

namespace QUOR {

struct quor_version_t {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  uint64_t id = 0;
};

/// Whether this build carries the extended feature set.
bool is_extended();
/// The version of this build; set when QUOR is configured.
quor_version_t extended_version();
/// Free text describing this build; may be empty.
std::string extended_version_info();

}  // namespace QUOR
