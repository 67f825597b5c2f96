# Cross-builds the Windows DLLs with Debian's mingw-w64 (the posix thread model,
# whose C++ runtime has std::mutex and std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Splits the DLLs' debug info off (SplitDebugInfo.cmake).
set(CMAKE_OBJCOPY x86_64-w64-mingw32-objcopy)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Programs come from the build machine; headers and libraries only from mingw's
# root, so that no glibc header is ever seen.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The GCC runtime (libgcc, libstdc++, winpthread) is linked in, so the DLLs and
# programs import Windows' own DLLs only.
# --exclude-libs: the runtime linked in is not exported again.
# --build-id: a CodeView record that the split debug info is matched by.
# --gc-sections: what the Release build compiles into sections of their own and nothing
# uses is left out.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--exclude-libs,ALL -Wl,--build-id -Wl,--gc-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
