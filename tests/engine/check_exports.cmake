# Fails unless the library's dynamic symbol table defines exactly the flat
# interface: the engine's C++ internals stay hidden.
# Usage: cmake -DLIB=path/to/libnetclockengine.so -DNM=nm -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIB}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
set(expected
  NetClockEngine_CheckIndex NetClockEngine_Create NetClockEngine_Destroy NetClockEngine_Do
  NetClockEngine_Get NetClockEngine_GetLastError NetClockEngine_GetLastErrorCode
  NetClockEngine_Set NetClockEngine_StaticDestroy NetClockEngine_StaticInit)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
message(STATUS "exports are the flat interface only")
