# The natives that ship, tested as they ship: the Release builds of scripts/build-cross
# (build-<platform>/bin) and scripts/build-windows, and the test-only probe the same
# build makes beside them. Included by tests/CMakeLists.txt, whose JVM options and
# class path these tests share.
set(QUOR_CROSS_BUILD_ROOT ${PROJECT_SOURCE_DIR} CACHE PATH
    "The folder holding scripts/build-cross's build-<platform>/ folders")
# The platforms the distribution test packs: all that ship, as scripts/dist does.
include(Platforms)
set(QUOR_DIST_PLATFORMS ${QUOR_SHIPPED_PLATFORMS} CACHE STRING
    "The platforms the distribution test packs")

# quor_shipped_natives(<platform> <var>): the folder of the platform's shipped natives.
function(quor_shipped_natives platform var)
  if(platform STREQUAL "windows-x86_64")
    set(${var} ${QUOR_WINDOWS_BUILD_DIR}/bin PARENT_SCOPE)
  else()
    set(${var} ${QUOR_CROSS_BUILD_ROOT}/build-${platform}/bin PARENT_SCOPE)
  endif()
endfunction()

# The test-only probe library of the platform's shipped build: it must carry the same
# C++ runtime as the bridge it probes.
function(quor_shipped_probe platform var)
  set(${var} ${QUOR_CROSS_BUILD_ROOT}/build-${platform}/lib/libquor-jni-probe.so PARENT_SCOPE)
endfunction()

# The JVM test options with the bridge, the probe and the java of a shipped platform.
function(quor_shipped_jvm_options platform java var)
  quor_shipped_natives(${platform} natives)
  quor_shipped_probe(${platform} probe)
  set(options ${test_jvm_options})
  list(FILTER options EXCLUDE REGEX "^-Dquor\\.(jni\\.path|jni\\.probe|test\\.java|test\\.work)=")
  list(APPEND options -Dquor.jni.path=${natives}/libquor-jni-${platform}.so -Dquor.jni.probe=${probe}
       -Dquor.test.java=${java} -Dquor.test.work=${CMAKE_CURRENT_BINARY_DIR}/work-${platform})
  set(${var} ${options} PARENT_SCOPE)
endfunction()

# The distribution zip: every platform's shipped natives, and the development build's
# unstripped bridge, which make-dist must refuse.
if(QUOR_WINDOWS_BUILD_DIR)
  set(dist_natives "")
  foreach(platform IN LISTS QUOR_DIST_PLATFORMS)
    quor_shipped_natives(${platform} natives)
    list(APPEND dist_natives ${platform}=${natives})
  endforeach()
  add_test(NAME dist_zip
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dist/check-dist ${PROJECT_SOURCE_DIR}/scripts/make-dist
            ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/dist-work ${Java_JAVA_EXECUTABLE}
            ${CMAKE_BINARY_DIR}/lib ${dist_natives})
  set_tests_properties(dist_zip PROPERTIES LABELS java)
endif()

# The x86-64 JVM tests once more, against the portable linux-x86_64 natives: the whole
# suite but the tests that start JVMs of their own, with the debug records on.
quor_shipped_jvm_options(linux-x86_64 ${quor_test_java} portable_options)
quor_java_test(java_tests_portable DEBUG JVM_OPTIONS ${portable_options}
  OPTIONS ${default_version_options} LABELS java portable RUN ${scan_tests})
# The contract's Java side alone (contract_side/), over the portable natives.
quor_contract_side_tests(_portable "java;portable" ${portable_options})

# QUOR's parser tests as the build of the natives that ship makes them (the same
# toolchain, runtime and libQUOR): quor_shipped_gtests(<platform> <suffix> <runner...>).
get_property(quor_gtest_binaries GLOBAL PROPERTY QUOR_GTEST_BINARIES)
function(quor_shipped_gtests platform suffix)
  foreach(binary IN LISTS quor_gtest_binaries)
    add_test(NAME ${binary}_${suffix}
      COMMAND ${ARGN} ${QUOR_CROSS_BUILD_ROOT}/build-${platform}/bin/${binary})
    set_tests_properties(${binary}_${suffix} PROPERTIES LABELS "${suffix};quor" TIMEOUT 600)
  endforeach()
endfunction()
quor_shipped_gtests(linux-x86_64 portable)

# The JVM tests in Debian's arm64 JVM under qemu-user, against the linux-aarch64
# natives: ctest -L aarch64.
find_program(QUOR_QEMU_AARCH64 qemu-aarch64)
set(QUOR_ARM64_JAVA /usr/lib/jvm/java-17-openjdk-arm64/bin/java CACHE FILEPATH
    "Debian's arm64 java, run under qemu-aarch64")
if(NOT QUOR_QEMU_AARCH64)
  set(aarch64_missing "qemu-aarch64 is not installed (scripts/setup installs qemu-user)")
elseif(NOT EXISTS ${QUOR_ARM64_JAVA})
  set(aarch64_missing "${QUOR_ARM64_JAVA} is not installed (scripts/setup installs openjdk-17-jre-headless:arm64)")
endif()
if(aarch64_missing)
  add_test(NAME java_aarch64_skipped
    COMMAND ${CMAKE_COMMAND} -E echo "the aarch64 tests are skipped: ${aarch64_missing}")
  set_tests_properties(java_aarch64_skipped PROPERTIES LABELS aarch64
    SKIP_REGULAR_EXPRESSION "are skipped")
  return()
endif()
# bin/java-aarch64: the arm64 java. -L /: its loader and libraries are Debian's arm64
# packages under /. Without binfmt_misc the JVM's spawn helper (an arm64 program) cannot
# be executed, so the JVM forks and execs the programs the tests run itself; the process
# reaper's small stack overflows under qemu, so it gets the default one. C1 alone: the
# tests exercise the natives, not the JIT, and under emulation C2 doubles their time.
# G_SLICE=always-malloc: qemu's own GLib (before 2.76) allocates from slices under a
# lock that fork does not reset, so a child forked while another emulated thread
# held it hung before its exec (seen: the JVM waiting in forkAndExec for good).
set(aarch64_java ${CMAKE_BINARY_DIR}/bin/java-aarch64)
file(GENERATE OUTPUT ${aarch64_java}
  CONTENT "#!/bin/sh\nG_SLICE=always-malloc exec \"${QUOR_QEMU_AARCH64}\" -L / \"${QUOR_ARM64_JAVA}\" -XX:TieredStopAtLevel=1 -Djdk.lang.Process.launchMechanism=FORK -Djdk.lang.processReaperUseDefaultStackSize=true \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
quor_shipped_jvm_options(linux-aarch64 ${aarch64_java} aarch64_options)
quor_java_test(java_aarch64_tests JAVA ${aarch64_java} JVM_OPTIONS ${aarch64_options}
  OPTIONS ${default_version_options} RUN ${scan_tests})
# The loader finds os/linux_arm_64/ of a distribution in a fresh arm64 JVM.
quor_java_test(java_aarch64_loader JAVA ${aarch64_java} JVM_OPTIONS ${aarch64_options}
  OPTIONS ${default_version_options}
  RUN "--select-method=quor.LoaderTest#theDistributionsOsFolderComesBeforeTheJarsResources")
set(aarch64_hostile ${aarch64_java} ${hostile_jvm} -cp "${QUOR_HOSTILE_JAR}:${test_classpath}"
    ${aarch64_options} -Dquor.test.seed.maker=$<TARGET_FILE:quor_seed_files>
    -Dquor.test.dwarfdump=${QUOR_DWARFDUMP})
# The heap bound is looser than hostile_mutants' 256 KB: under emulation the JVM's own
# native memory (its pooled arena chunks, freed by a periodic task) moves by a few
# hundred KB between two readings (+288 KB and -26 KB seen at the same code); 1 MB
# still fails a leak of 4 KB a mutant.
add_test(NAME java_aarch64_mutants
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-checked ${aarch64_hostile} quor.hostile.Mutants
          --count 300 --leak-bound 1048576)
add_test(NAME java_aarch64_stress
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-checked ${aarch64_hostile} quor.hostile.Stress --threads 8 --rounds 3)
set_tests_properties(java_aarch64_tests java_aarch64_loader java_aarch64_mutants java_aarch64_stress
  PROPERTIES ENVIRONMENT "QUOR_JNI_DEBUG=" LABELS "aarch64" TIMEOUT 900)
# QUOR's parser tests built for aarch64, each binary under qemu-aarch64 (with GLib's
# slices off, as for the JVM above: the tests fork the tools they compare with).
quor_shipped_gtests(linux-aarch64 aarch64 ${CMAKE_COMMAND} -E env G_SLICE=always-malloc
                    ${QUOR_QEMU_AARCH64} -L /)
