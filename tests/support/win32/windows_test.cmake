# The Windows test programs and the fixtures they run in.
#
# Every program runs under Wine (the build's CMAKE_CROSSCOMPILING_EMULATOR)
# inside one Wine session with a display of its own, started first and ended
# last (scripts/wine/session.sh). Programs that talk to the real time servers
# get them from a second fixture (scripts/peers/fixture.sh), which hands
# their ports over through the session's environment files.

set(CHRONALT_PEERS_DIR ${CMAKE_BINARY_DIR}/peers)

add_test(NAME windows.session.start
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine/session.sh start ${CHRONALT_WINE_STATE})
add_test(NAME windows.session.stop
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine/session.sh stop ${CHRONALT_WINE_STATE})
set_tests_properties(windows.session.start PROPERTIES FIXTURES_SETUP wine LABELS windows)
set_tests_properties(windows.session.stop PROPERTIES FIXTURES_CLEANUP wine LABELS windows)

add_test(NAME windows.peers.start
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/peers/fixture.sh start ${CHRONALT_PEERS_DIR}
                 ${CHRONALT_WINE_STATE}/peers.env)
add_test(NAME windows.peers.stop
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/peers/fixture.sh stop ${CHRONALT_PEERS_DIR}
                 ${CHRONALT_WINE_STATE}/peers.env)
set_tests_properties(windows.peers.start PROPERTIES FIXTURES_SETUP peers LABELS windows)
set_tests_properties(windows.peers.stop PROPERTIES FIXTURES_CLEANUP peers LABELS windows)

# chronalt_windows_test(<name> SOURCES <source>... [LIBS <library>...] [PEERS])
# One test program, registered as one test that runs all of its cases.
function(chronalt_windows_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PEERS" "" "SOURCES;LIBS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} chronalt_test_main)
  add_test(NAME ${name} COMMAND ${name})
  set(fixtures wine)
  if(arg_PEERS)
    list(APPEND fixtures peers)
  endif()
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}" LABELS windows
                                          TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY chronalt_windows_binaries ${name})
endfunction()

# chronalt_windows_import_check(<target>...): after every program is
# defined, one test that none of them, nor the given targets, imports what
# Windows XP lacks.
function(chronalt_windows_import_check)
  get_property(programs GLOBAL PROPERTY chronalt_windows_binaries)
  set(files "")
  foreach(target IN LISTS ARGN programs)
    list(APPEND files $<TARGET_FILE:${target}>)
  endforeach()
  add_test(NAME windows.imports
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DBINARIES=${files}"
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_imports.cmake)
  set_tests_properties(windows.imports PROPERTIES LABELS windows)
endfunction()
