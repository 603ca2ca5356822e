# The libraries of the Windows build: static libraries cross-built by scripts/build-windows
# into one prefix (QUIB_WINDOWS_DEPS), offered under the same target names as the Linux
# build's system libraries so that no subsystem's build file knows the difference.
set(QUIB_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built libraries (scripts/build-windows)")
if(NOT EXISTS "${QUIB_WINDOWS_DEPS}/lib/liblua5.1.a")
  message(FATAL_ERROR "QUIB_WINDOWS_DEPS must name the prefix made by scripts/build-windows")
endif()
set(deps ${QUIB_WINDOWS_DEPS})
# The few POSIX names the shared sources use that mingw-w64 lacks (see the folder's README).
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/windows/posix_compat)

function(quib_windows_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEFINES;SYSTEM" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib ${ARG_LIBS})
    list(APPEND libs ${deps}/lib/lib${lib}.a)
  endforeach()
  set(includes ${deps}/include)
  foreach(dir ${ARG_INCLUDES})
    list(APPEND includes ${deps}/include/${dir})
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libs};${ARG_SYSTEM}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

quib_windows_library(ZLIB::ZLIB LIBS z)
quib_windows_library(PkgConfig::LUA51 LIBS lua5.1 INCLUDES lua5.1)
quib_windows_library(PkgConfig::LIBZIP LIBS zip DEFINES ZIP_STATIC SYSTEM ZLIB::ZLIB bcrypt)
quib_windows_library(PkgConfig::LIBPNG LIBS png16 INCLUDES libpng16 SYSTEM ZLIB::ZLIB)
quib_windows_library(PkgConfig::FREETYPE2 LIBS freetype INCLUDES freetype2 SYSTEM ZLIB::ZLIB)
quib_windows_library(PkgConfig::OGG LIBS ogg)
quib_windows_library(PkgConfig::VORBIS LIBS vorbis ogg)
quib_windows_library(PkgConfig::THEORADEC LIBS theoradec ogg)
# OpenAL: Debian's headers (libopenal-dev); the library itself is found at run time by
# src/sound/win32/openal_runtime.cpp.
add_library(PkgConfig::OPENAL INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::OPENAL PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES /usr/include/AL
  INTERFACE_COMPILE_DEFINITIONS AL_LIBTYPE_STATIC)
# stb_image and stb_vorbis: Debian's headers (libstb-dev), compiled once into the engine by
# cmake/windows/stb_implementation.c, as there is no mingw build of libstb.
add_library(quib_stb_implementation STATIC ${CMAKE_CURRENT_LIST_DIR}/windows/stb_implementation.c)
target_include_directories(quib_stb_implementation SYSTEM PUBLIC /usr/include/stb)
target_compile_options(quib_stb_implementation PRIVATE -w)
add_library(PkgConfig::STB INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_LINK_LIBRARIES quib_stb_implementation)
if(QUIB_WITH_NET)
  quib_windows_library(OpenSSL::Crypto LIBS crypto SYSTEM ws2_32 crypt32 bcrypt)
  quib_windows_library(OpenSSL::SSL LIBS ssl SYSTEM OpenSSL::Crypto)
endif()
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
if(QUIB_BUILD_TESTS)
  # GoogleTest is built from Debian's source (googletest package) with the engine.
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(library gtest gtest_main gmock)
      if(NOT TARGET GTest::${library})
        add_library(GTest::${library} ALIAS ${library})
      endif()
    endforeach()
  else()
    set(QUIB_BUILD_TESTS OFF)
  endif()
endif()
