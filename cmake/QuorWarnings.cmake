# Project-wide compiler flags: warnings for everyone, sanitizers on request.
add_library(quor_warnings INTERFACE)
target_compile_options(quor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough -Wcast-align -Wformat=2)
if(QUOR_WERROR)
  target_compile_options(quor_warnings INTERFACE -Werror)
endif()

if(QUOR_SANITIZE)
  set(QUOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${QUOR_SANITIZER_FLAGS})
  add_link_options(${QUOR_SANITIZER_FLAGS})
endif()

# In a fuzzing build the library itself carries coverage instrumentation, so the
# fuzz targets learn from what happens inside the parsers.
if(QUOR_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
