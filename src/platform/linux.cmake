# libquor-jni-linux-x86_64.so: exports JNI_OnLoad alone, needs libQUOR.so and libjvm.so.
# The JVM library is NEEDED although JNI reaches it through function tables only.
target_link_libraries(quor_jni PRIVATE -Wl,--no-as-needed ${JAVA_JVM_LIBRARY} -Wl,--as-needed)
target_link_options(quor_jni PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
# Never unloaded (platform/stay_loaded.hpp says why).
target_link_options(quor_jni PRIVATE -Wl,-z,nodelete)
# A RUNPATH, not an RPATH: GNU ld is told so; zig's lld writes one by default and
# takes no such option.
if(NOT QUOR_OWN_CXX_RUNTIME)
  target_link_options(quor_jni PRIVATE -Wl,--enable-new-dtags)
endif()
# Every symbol resolved at link time; in a sanitizer build the sanitizer runtime's
# come from the runtime preloaded into the process instead (tests/sanitized-java).
if(NOT QUOR_SANITIZE)
  target_link_options(quor_jni PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(quor_jni PROPERTIES
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map
  # QUOR is found beside the bridge or one folder up; nothing else.
  BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
