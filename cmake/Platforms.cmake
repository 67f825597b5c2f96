# The platforms that ship (platforms.txt): QUOR_SHIPPED_PLATFORMS all of them,
# QUOR_ZIG_PLATFORMS those that Zig builds (all but Windows, which mingw-w64 builds).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/platforms.txt QUOR_SHIPPED_PLATFORMS REGEX "^[a-z]")
set(QUOR_ZIG_PLATFORMS ${QUOR_SHIPPED_PLATFORMS})
list(FILTER QUOR_ZIG_PLATFORMS EXCLUDE REGEX "^windows-")
