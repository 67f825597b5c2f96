/*
 * Answers queries about the build's version and edition from preprocessor constants that are fixed
 * at compile time. A constant the build leaves undefined gets a zero or empty default, so the code
 * compiles without any of them.
 */
#include "QUOR/version.hpp"

// The numbers come from the build (see QUOR/CMakeLists.txt).
#ifndef QUOR_VERSION_MAJOR
#define QUOR_VERSION_MAJOR 0
#endif
#ifndef QUOR_VERSION_MINOR
#define QUOR_VERSION_MINOR 0
#endif
#ifndef QUOR_VERSION_PATCH
#define QUOR_VERSION_PATCH 0
#endif
#ifndef QUOR_VERSION_ID
#define QUOR_VERSION_ID 0
#endif
#ifndef QUOR_VERSION_INFO
#define QUOR_VERSION_INFO ""
#endif
#ifndef QUOR_EXTENDED
#define QUOR_EXTENDED 0
#endif

namespace QUOR {

bool is_extended() { return QUOR_EXTENDED != 0; }

quor_version_t extended_version() {
  return {QUOR_VERSION_MAJOR, QUOR_VERSION_MINOR, QUOR_VERSION_PATCH, QUOR_VERSION_ID};
}

std::string extended_version_info() { return QUOR_VERSION_INFO; }

}  // namespace QUOR
