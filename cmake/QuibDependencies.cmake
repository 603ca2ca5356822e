# System libraries, all from Debian packages installed by scripts/install-deps. The Windows
# build takes the libraries cross-built by scripts/build-windows instead.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/QuibWindowsDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The C build of Lua 5.1: engine errors never unwind through the VM (see src/script). With
# QUIB_LUAJIT, LuaJIT (the same language and embedding interface) under the same target name.
if(QUIB_LUAJIT)
  pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET luajit)
else()
  pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
endif()
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# stb_image and stb_vorbis: Debian builds their implementations into libstb; link it, never
# compile them again.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
# Video: Ogg pages, the Theora decoder, and Vorbis for the audio headers of videos.
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(THEORADEC REQUIRED IMPORTED_TARGET theoradec)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis)
# OpenAL Soft: the sound thread's device, sources and buffers.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
find_package(ZLIB REQUIRED)
# HTTPS for the net jobs.
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
if(QUIB_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
