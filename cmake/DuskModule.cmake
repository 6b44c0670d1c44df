# Every module is one static library built from the sources of its folder, so adding a
# file never means editing a list. Warnings are shared; CI turns them into errors.
function(dusk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Wno-missing-field-initializers)
  if(DUSK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(DUSK_PCH)
    # Code inlined from a precompiled standard library loses its system header status, and
    # GCC 12's known false alarms about std::string copies surface; everyday builds, without
    # the precompiled header, keep these warnings.
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
      -Wno-stringop-overread -Wno-restrict)
  endif()
endfunction()

# A clean build spends most of its time parsing the standard library, the maths and JSON
# headers again for every file; with DUSK_PCH (CI) each target parses them once. Off for
# everyday builds: a precompiled header hides a file's own missing includes and defeats
# ccache. The headers are in cmake/pch.
function(dusk_precompile target)
  cmake_parse_arguments(ARG "" "HEADER" "" ${ARGN})
  if(NOT ARG_HEADER)
    set(ARG_HEADER common.h)
  endif()
  if(DUSK_PCH)
    target_precompile_headers(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/${ARG_HEADER}")
  endif()
endfunction()

# dusk_module(NAME DIR [DEPS ...]) builds DIR/*.cpp into the library NAME.
function(dusk_module name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT srcs)
    # A folder whose first file has not been written yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  dusk_warnings(${name})
  dusk_precompile(${name})
endfunction()
