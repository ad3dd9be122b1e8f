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

# chronalt_windows_program(<name> SOURCES <source>... [LIBS <library>...] [GUI])
# A test program, built but not registered; GUI: its tests run with the
# application object around them.
function(chronalt_windows_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GUI" "" "SOURCES;LIBS")
  add_executable(${name} ${arg_SOURCES})
  if(arg_GUI)
    target_link_libraries(${name} PRIVATE ${arg_LIBS} chronalt_gui_test_main)
  else()
    target_link_libraries(${name} PRIVATE ${arg_LIBS} chronalt_test_main)
  endif()
  set_property(GLOBAL APPEND PROPERTY chronalt_windows_binaries ${name})
endfunction()

# chronalt_windows_helper(<name> SOURCES <source>... [LIBS <library>...])
# A program the tests start (a child, a stand-in for a system tool): built
# beside them and in the import check, without the test main.
function(chronalt_windows_helper name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  set_property(GLOBAL APPEND PROPERTY chronalt_windows_binaries ${name})
endfunction()

# chronalt_windows_run(<test> PROGRAM <program> [ARGS <arg>...] [PEERS]
#                      [ENVIRONMENT <var=value>...])
# One run of a test program (all of its cases, or those its arguments pick),
# registered as one test; the environment reaches the program (Wine takes a
# process's time zone from TZ and the user's locale from LC_ALL).
function(chronalt_windows_run test)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PEERS" "PROGRAM" "ARGS;ENVIRONMENT")
  add_test(NAME ${test} COMMAND ${arg_PROGRAM} ${arg_ARGS})
  set(fixtures wine)
  if(arg_PEERS)
    list(APPEND fixtures peers)
  endif()
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${fixtures}" LABELS windows
                                          TIMEOUT 300)
  if(arg_ENVIRONMENT)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()

# chronalt_windows_test(<name> SOURCES <source>... [LIBS <library>...] [PEERS]
#                       [GUI] [ENVIRONMENT <var=value>...])
# A test program and its one run, under the same name.
function(chronalt_windows_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PEERS;GUI" "" "SOURCES;LIBS;ENVIRONMENT")
  set(gui)
  if(arg_GUI)
    set(gui GUI)
  endif()
  chronalt_windows_program(${name} SOURCES ${arg_SOURCES} LIBS ${arg_LIBS} ${gui})
  set(peers)
  if(arg_PEERS)
    set(peers PEERS)
  endif()
  chronalt_windows_run(${name} PROGRAM ${name} ${peers} ENVIRONMENT ${arg_ENVIRONMENT})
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
