# Cross-compiles the Windows programs with Debian's mingw-w64 (64-bit, POSIX
# threads, so that std::thread and std::mutex are there):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# tools/build-windows.sh does this. Tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORDAVA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORDAVA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORDAVA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KORDAVA_MINGW}-windres)

# Libraries and headers of the target only; programs (cmake's own helpers)
# of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KORDAVA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the C and C++ runtimes inside them: nothing to copy
# beside them, and no DLL of another mingw build found first on a user's PATH.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and the tests' own runs of the programs go through wine.
find_program(KORDAVA_WINE wine)
if(KORDAVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORDAVA_WINE})
endif()
