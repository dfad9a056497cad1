# Compiler settings and the layout of the program folder (build/dist), shared by every module.

add_compile_options(-Wall -Wextra)
if(QZ_WERROR)
  add_compile_options(-Werror)
endif()

if(QZ_SANITIZE)
  # -O1 as the sanitizers advise: the long GL and soak tests run several times faster than at -O0.
  add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QZ_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage instrumentation everywhere; the libFuzzer main is linked into the fuzz targets only.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Programs and shared libraries sit side by side in the program folder; plug-ins go into
# its qedriver/ and yrdriver/ subfolders (see qz_add_plugin).
set(QZ_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QZ_DIST_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${QZ_DIST_DIR})
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# A platform or program library: sources under src/, its public headers under include/.
function(qz_add_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# A plug-in loaded with dlopen from dist/<folder>/ (qedriver or yrdriver).
function(qz_add_plugin name folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${QZ_DIST_DIR}/${folder}
    BUILD_RPATH "$ORIGIN/.."
    INSTALL_RPATH "$ORIGIN/..")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
