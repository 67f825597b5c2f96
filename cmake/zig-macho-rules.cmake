# Loaded after CMake's Darwin rules (CMAKE_USER_MAKE_RULES_OVERRIDE of
# zig-cross.cmake): the dylibs are linked by ld64.lld, which writes the export list,
# the two-level namespace and, for arm64, the ad-hoc code signature that Apple silicon
# needs. Zig compiles the objects and the C++ runtime (libc++, libc++abi,
# compiler-rt), whose archives it names here.
if(NOT QUOR_ZIG_RUNTIME)
  find_program(QUOR_LD64_LLD NAMES ld64.lld-14 ld64.lld REQUIRED)
  set(_probe ${CMAKE_BINARY_DIR}/zig-runtime)
  file(MAKE_DIRECTORY ${_probe})
  file(WRITE ${_probe}/empty.cpp "")
  string(REGEX REPLACE "^.*/" "" _zig_target "${CMAKE_CXX_COMPILER_TARGET}")
  execute_process(
    COMMAND ${QUOR_ZIG} build-lib -dynamic -lc++ -target ${CMAKE_SYSTEM_PROCESSOR}-macos.${CMAKE_OSX_DEPLOYMENT_TARGET}
            -O ReleaseFast ${_probe}/empty.cpp -femit-bin=${_probe}/probe.dylib --verbose-link
    WORKING_DIRECTORY ${_probe} ERROR_VARIABLE _link OUTPUT_VARIABLE _out RESULT_VARIABLE _status)
  string(REGEX MATCHALL "[^ \n]*/lib(compiler_rt|c\\+\\+abi|c\\+\\+)\\.a" QUOR_ZIG_RUNTIME "${_link}")
  # With a cold cache zig also prints how it archived each runtime, so a path can
  # come more than once.
  list(REMOVE_DUPLICATES QUOR_ZIG_RUNTIME)
  list(LENGTH QUOR_ZIG_RUNTIME _found)
  if(NOT _status EQUAL 0 OR NOT _found EQUAL 3)
    message(FATAL_ERROR "zig did not name its C++ runtime archives: ${_link}")
  endif()
  get_filename_component(_zig_dir ${QUOR_ZIG} DIRECTORY)
  list(APPEND QUOR_ZIG_RUNTIME ${_zig_dir}/lib/libc/darwin/libSystem.11.tbd)
  set(QUOR_ZIG_RUNTIME "${QUOR_ZIG_RUNTIME}" CACHE INTERNAL "")
endif()
# CMake's Darwin rules take these from the running macOS's version, which is none.
foreach(lang C CXX)
  set(CMAKE_SHARED_LIBRARY_RUNTIME_${lang}_FLAG "-Wl,-rpath,")
endforeach()
set(CMAKE_LINK_DEPENDENT_LIBRARY_FILES 0)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  set(_arch arm64)
else()
  set(_arch x86_64)
endif()
list(JOIN QUOR_ZIG_RUNTIME " " _runtime)
# The compile flags of a link line mean nothing to ld64.lld: zig-macho-link keeps the
# linker's arguments and drops the rest.
set(_link "${CMAKE_CURRENT_LIST_DIR}/zig-macho-link ${QUOR_LD64_LLD} -arch ${_arch} -platform_version macos ${CMAKE_OSX_DEPLOYMENT_TARGET} ${CMAKE_OSX_DEPLOYMENT_TARGET} -dylib -dead_strip --")
foreach(lang C CXX)
  set(CMAKE_${lang}_CREATE_SHARED_LIBRARY
      "${_link} <LINK_FLAGS> -o <TARGET> -install_name <TARGET_INSTALLNAME_DIR><TARGET_SONAME> <OBJECTS> <LINK_LIBRARIES> ${_runtime}")
endforeach()
