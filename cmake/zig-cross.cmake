# Cross-builds the natives that ship with Zig's clang and its own libc headers and
# stubs: portable Linux (glibc 2.17 and up) and macOS, no SDK or sysroot needed.
#   -DQUOR_CROSS_TARGET=<platform>, one of platforms.txt but Windows
#   -DQUOR_ZIG=/path/to/zig (scripts/zig prints it)
# Each library links its own C++ runtime (libc++, libc++abi, libunwind) statically
# and exports none of it.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOR_CROSS_TARGET QUOR_ZIG QUOR_ZIG_WRAPPERS)
# The compiler checks compile; they cannot link programs of another system.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The oldest macOS the dylibs load on: 11.0, the first release for Apple silicon.
set(QUOR_MACOS_MIN_VERSION 11.0)

include(${CMAKE_CURRENT_LIST_DIR}/Platforms.cmake)
if(QUOR_CROSS_TARGET IN_LIST QUOR_ZIG_PLATFORMS
   AND QUOR_CROSS_TARGET MATCHES "^(linux|darwin)-(x86_64|aarch64)$")
  set(_os ${CMAKE_MATCH_1})
  set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_2})
else()
  list(JOIN QUOR_ZIG_PLATFORMS ", " _targets)
  message(FATAL_ERROR "QUOR_CROSS_TARGET is '${QUOR_CROSS_TARGET}', not one of ${_targets}")
endif()
if(NOT QUOR_ZIG OR NOT EXISTS "${QUOR_ZIG}")
  message(FATAL_ERROR "QUOR_ZIG is '${QUOR_ZIG}': give the zig that scripts/zig prints")
endif()
if(_os STREQUAL linux)
  # The glibc whose symbol versions the Linux natives may need at most.
  set(QUOR_GLIBC_MIN_VERSION 2.17)
  set(CMAKE_SYSTEM_NAME Linux)
  set(_zig_target ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu.${QUOR_GLIBC_MIN_VERSION})
else()
  set(CMAKE_SYSTEM_NAME Darwin)
  # Darwin 20 is macOS 11 (CMake's Darwin rules read run-path support from it).
  set(CMAKE_SYSTEM_VERSION 20.0)
  set(_zig_target ${CMAKE_SYSTEM_PROCESSOR}-macos.${QUOR_MACOS_MIN_VERSION})
  set(CMAKE_OSX_DEPLOYMENT_TARGET ${QUOR_MACOS_MIN_VERSION})
  # Zig's own Mach-O linker has no export list: ld64.lld links the dylibs
  # (zig-macho-rules.cmake).
  set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig-macho-rules.cmake)
endif()

# CMake takes one program per tool: small wrappers bind zig's subcommand and target.
if(NOT QUOR_ZIG_WRAPPERS)
  set(QUOR_ZIG_WRAPPERS ${CMAKE_BINARY_DIR}/zig-wrappers)
endif()
foreach(tool "cc:cc -target ${_zig_target}" "c++:c++ -target ${_zig_target}" "ar:ar"
             "ranlib:ranlib")
  string(REPLACE ":" ";" tool "${tool}")
  list(GET tool 0 name)
  list(GET tool 1 command)
  if(NOT EXISTS ${QUOR_ZIG_WRAPPERS}/${name})
    file(WRITE ${QUOR_ZIG_WRAPPERS}/${name}.new "#!/bin/sh\nexec '${QUOR_ZIG}' ${command} \"$@\"\n")
    file(CHMOD ${QUOR_ZIG_WRAPPERS}/${name}.new PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(RENAME ${QUOR_ZIG_WRAPPERS}/${name}.new ${QUOR_ZIG_WRAPPERS}/${name})
  endif()
endforeach()
set(CMAKE_C_COMPILER ${QUOR_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER ${QUOR_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${QUOR_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUOR_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
find_program(CMAKE_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
find_program(CMAKE_STRIP NAMES llvm-strip-14 llvm-strip REQUIRED)

if(_os STREQUAL linux)
  # Zig's linker writes no build id (and takes no option for one): the split debug
  # info is matched by a note filled after the link (SplitDebugInfo.cmake).
  set(QUOR_BUILD_ID_NOTE ON)
endif()

# Nothing of the build machine: no headers or libraries from /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH ${QUOR_ZIG_WRAPPERS}/no-sysroot)

# Each library carries its own C++ runtime, spdlog and fmt (QUOR exports its API only).
set(QUOR_OWN_CXX_RUNTIME ON)
