# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, so that
# std::thread and std::mutex work). Used by scripts/build-windows for the engine and for the
# libraries it builds from source.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUIB_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUIB_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIB_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIB_MINGW_HOST}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUIB_MINGW_HOST})
if(QUIB_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUIB_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# mingw-w64's C99 printf family: %zu and %lld as on every other system.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
# Programs run without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
