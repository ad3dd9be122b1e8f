# Every header is included by its path from the repository root
# (#include "platform/timesvc/tools.h") and seen only by the targets meant to
# see it. No target has the source tree as an include folder: each target's
# headers are linked, by that same path, into trees of their own under the
# build folder, its public ones into a tree whoever links it sees, its
# private ones into a tree only its own sources see. A header no target
# names is found by nobody; one that two targets name stops the configure.

set(CHRONALT_HEADER_TREES ${CMAKE_BINARY_DIR}/include)
# Made afresh at every configure, so that a header removed or moved does not
# linger in a tree.
file(REMOVE_RECURSE ${CHRONALT_HEADER_TREES})

# chronalt_headers(<target> [PUBLIC <header>...] [PRIVATE <header>...])
# Headers are named relative to the current source folder. An interface
# library has public headers only.
function(chronalt_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
            "chronalt_headers(${target}): PUBLIC or PRIVATE before ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY" AND arg_PRIVATE)
    message(FATAL_ERROR "chronalt_headers(${target}): an interface library has no private headers")
  endif()
  foreach(scope IN ITEMS PUBLIC PRIVATE)
    if(NOT arg_${scope})
      continue()
    endif()
    string(TOLOWER ${scope} tree)
    set(tree ${CHRONALT_HEADER_TREES}/${target}/${tree})
    foreach(header IN LISTS arg_${scope})
      cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                 NORMALIZE OUTPUT_VARIABLE source)
      if(NOT EXISTS ${source})
        message(FATAL_ERROR "chronalt_headers(${target}): no header ${source}")
      endif()
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE path)
      get_property(owner GLOBAL PROPERTY chronalt_header_owner:${path})
      if(owner)
        message(FATAL_ERROR "${path} is a header of both ${owner} and ${target}")
      endif()
      set_property(GLOBAL PROPERTY chronalt_header_owner:${path} ${target})
      cmake_path(GET path PARENT_PATH folder)
      file(MAKE_DIRECTORY ${tree}/${folder})
      file(CREATE_LINK ${source} ${tree}/${path} SYMBOLIC)
    endforeach()
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} INTERFACE ${tree})
    else()
      target_include_directories(${target} ${scope} ${tree})
    endif()
  endforeach()
endfunction()

# chronalt_test_internals(<test> <unit>...)
# Gives a test (or fuzz target) of a unit's internals that unit's private
# headers too; a test fixture (an interface library) passes them on to the
# tests that use it.
function(chronalt_test_internals test)
  get_target_property(type ${test} TYPE)
  set(scope PRIVATE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  foreach(unit IN LISTS ARGN)
    set(tree ${CHRONALT_HEADER_TREES}/${unit}/private)
    if(NOT IS_DIRECTORY ${tree})
      message(FATAL_ERROR "chronalt_test_internals(${test}): ${unit} has no private headers")
    endif()
    target_include_directories(${test} ${scope} ${tree})
  endforeach()
endfunction()
