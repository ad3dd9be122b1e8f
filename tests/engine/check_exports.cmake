# Fails unless the library exports exactly the flat interface, by name: the
# engine's C++ internals stay hidden.
# Usage: cmake -DLIB=libnetclockengine.so -DNM=nm -P check_exports.cmake
#        cmake -DLIB=netclockengine.dll -DOBJDUMP=objdump -P check_exports.cmake
set(found "")
if(OBJDUMP)
  # The DLL's export name table: "[ n] Name" lines after its heading.
  execute_process(COMMAND ${OBJDUMP} -p ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIB}")
  endif()
  string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table\n" "" out "${out}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z_0-9@]+" entries "${out}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND found ${name})
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND found ${name})
  endforeach()
endif()
list(SORT found)
set(expected
  NetClockEngine_CheckIndex NetClockEngine_Create NetClockEngine_Destroy NetClockEngine_Do
  NetClockEngine_Get NetClockEngine_GetLastError NetClockEngine_GetLastErrorCode
  NetClockEngine_Set NetClockEngine_StaticDestroy NetClockEngine_StaticInit)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
message(STATUS "exports are the flat interface only")
