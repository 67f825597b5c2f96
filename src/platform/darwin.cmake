# libquor-jni-darwin-<arch>.dylib: exports _JNI_OnLoad alone, links QUOR and the JVM
# library (@rpath/libQUOR.dylib, @rpath/libjvm.dylib), finds them beside itself or one
# folder up, and binds every other symbol at link time (two-level namespace, no
# dynamic lookup).
target_link_libraries(quor_jni PRIVATE ${JAVA_JVM_LIBRARY})
target_link_options(quor_jni PRIVATE
  -Wl,-exported_symbols_list,${CMAKE_CURRENT_SOURCE_DIR}/platform/darwin-exports.txt)
set_target_properties(quor_jni PROPERTIES
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/darwin-exports.txt
  INSTALL_NAME_DIR "@rpath"
  BUILD_WITH_INSTALL_NAME_DIR ON
  BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "@loader_path;@loader_path/..")
