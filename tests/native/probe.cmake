# libquor-jni-probe.so: test-only natives (see probe.cpp), in lib/. The development
# build's tests load it, and so do the tests of the natives that ship, from their own
# build (QUOR_SHIPPED_TESTS), as it must carry the runtime of the bridge it probes. It
# is loaded after the bridge, whose QUOR it uses: beside it, or in bin/ of a build of
# the natives that ship.
add_library(quor_jni_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_link_libraries(quor_jni_probe PRIVATE quor_jni_core quor_warnings)
set_target_properties(quor_jni_probe PROPERTIES OUTPUT_NAME quor-jni-probe
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN:$ORIGIN/../bin")
