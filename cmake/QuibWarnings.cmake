# Warnings and sanitizers for every target of the engine.
add_library(quib_build_flags INTERFACE)
target_compile_options(quib_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
# mingw-w64 checks printf formats against the system runtime's printf, which lacks %zu; the
# engine is built with mingw-w64's own C99 printf instead (__USE_MINGW_ANSI_STDIO, see
# cmake/mingw-w64-x86_64.cmake), so those checks would be wrong there. Linux builds check them.
if(MINGW)
  target_compile_options(quib_build_flags INTERFACE -Wno-format)
endif()
if(QUIB_WARNINGS_AS_ERRORS)
  target_compile_options(quib_build_flags INTERFACE -Werror)
  # GCC 12 at -O3 reports impossible overlapping copies inside std::string assignments
  # (-Wrestrict, a known false alarm of that compiler): shown, but not fatal.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(quib_build_flags INTERFACE -Wno-error=restrict)
  endif()
endif()
if(QUIB_SANITIZE)
  target_compile_options(quib_build_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quib_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(QUIB_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUIB_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  # Coverage instrumentation for libFuzzer in every engine library; the fuzzers link the
  # fuzzer's own main (fuzz/CMakeLists.txt). Any sanitizer report ends the run as a finding.
  target_compile_options(quib_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(quib_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# Every engine library and executable goes through this so the flags stay in one place.
function(quib_target target)
  target_link_libraries(${target} PRIVATE quib_build_flags)
endfunction()
