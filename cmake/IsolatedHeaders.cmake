# For the cross builds (Windows, portable Linux, macOS): spdlog header-only and fmt
# compiled once (cmake/fmt-library.cpp), both linked into each library, and JNI's
# jni.h, from the build machine, through a folder that holds only them (with our
# Windows jni_md.h, or the JDK's Unix one).
# Adding /usr/include itself would let the cross compiler see this machine's glibc.
set(QUOR_ISOLATED_INCLUDE ${CMAKE_BINARY_DIR}/isolated-include)
find_path(QUOR_SPDLOG_HEADERS spdlog/spdlog.h PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(QUOR_FMT_HEADERS fmt/format.h PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(QUOR_JNI_HEADER jni.h
          PATHS $ENV{JAVA_HOME}/include /usr/lib/jvm/java-17-openjdk-amd64/include
                /usr/lib/jvm/default-java/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(WIN32)
  set(QUOR_JNI_MD_HEADER ${PROJECT_SOURCE_DIR}/jni/include-windows/jni_md.h)
else()
  set(QUOR_JNI_MD_HEADER ${QUOR_JNI_HEADER}/linux/jni_md.h)
endif()
file(COPY ${QUOR_SPDLOG_HEADERS}/spdlog ${QUOR_FMT_HEADERS}/fmt ${QUOR_JNI_HEADER}/jni.h
          ${QUOR_JNI_MD_HEADER}
     DESTINATION ${QUOR_ISOLATED_INCLUDE})

# Static and hidden: each library that links it keeps its own copy to itself.
add_library(quor_fmt STATIC ${CMAKE_CURRENT_LIST_DIR}/fmt-library.cpp)
target_include_directories(quor_fmt SYSTEM PUBLIC ${QUOR_ISOLATED_INCLUDE})
set_target_properties(quor_fmt PROPERTIES POSITION_INDEPENDENT_CODE ON
                                          CXX_VISIBILITY_PRESET hidden
                                          VISIBILITY_INLINES_HIDDEN ON)
add_library(fmt::fmt ALIAS quor_fmt)

add_library(quor_spdlog_headers INTERFACE)
target_link_libraries(quor_spdlog_headers INTERFACE quor_fmt)
target_compile_definitions(quor_spdlog_headers INTERFACE SPDLOG_FMT_EXTERNAL)
add_library(spdlog::spdlog ALIAS quor_spdlog_headers)

set(JNI_INCLUDE_DIRS ${QUOR_ISOLATED_INCLUDE})

# GoogleTest from the sources Debian ships, built by the cross compiler (it names its
# targets GTest::gtest and GTest::gtest_main itself).
if(QUOR_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  if(WIN32)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Only the tests run it: built quickly, as QUOR/tests' code is.
  target_compile_options(gtest PRIVATE -O1 -g0)
  target_compile_options(gtest_main PRIVATE -O1 -g0)
endif()
