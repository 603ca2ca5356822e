# Build settings baked into the engine and its tools. A build with other values reads only
# the archives and scrambled files made with those values.
set(QUIB_ZIP_PASSWORD "Qb7tR2mX9vLw4KpZ8nHc3JyF6sDg1AeU" CACHE STRING
    "Password of the engine's ZIP archives (32 alphanumeric characters)")
set(QUIB_SCRAMBLE_KEY "k3Vq8ZmT1rWx6NbY4pLc9GhS2dFj7EaU5oRi0MtK8wXz3BnQ" CACHE STRING
    "Key of scrambled files (48 alphanumeric characters)")

foreach(setting QUIB_ZIP_PASSWORD:32 QUIB_SCRAMBLE_KEY:48)
  string(REPLACE ":" ";" parts ${setting})
  list(GET parts 0 name)
  list(GET parts 1 length)
  string(LENGTH "${${name}}" actual)
  if(NOT actual EQUAL length OR NOT "${${name}}" MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "${name} must be ${length} alphanumeric characters")
  endif()
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/quib/build_settings.h @ONLY)

# Engine version constants: the revision id is read from git at build time on every build,
# "unknown" outside a checkout.
set(QUIB_VERSION_TEXT "3.X")
add_custom_target(quib_revision
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DOUTPUT=${CMAKE_BINARY_DIR}/generated/quib/revision.h
          -P ${CMAKE_SOURCE_DIR}/cmake/QuibRevision.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/generated/quib/revision.h
  COMMENT "Reading the revision id")

add_library(quib_generated INTERFACE)
target_include_directories(quib_generated INTERFACE ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(quib_generated INTERFACE QUIB_VERSION_TEXT="${QUIB_VERSION_TEXT}")
add_dependencies(quib_generated quib_revision)
