# Fails when a Windows binary imports a function that came after Windows XP
# (or, for the socket layer's resolver, after Windows 2000): such a program
# would not even load there.
# Usage: cmake -DOBJDUMP=... -DBINARIES="a.exe;b.dll" -P check_imports.cmake
set(later
  # Windows Vista
  GetTickCount64
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
  WakeConditionVariable WakeAllConditionVariable
  InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
  ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitOnceInitialize InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete
  FlsAlloc FlsFree FlsGetValue FlsSetValue
  inet_pton inet_ntop InetPtonW InetNtopW
  GetLocaleInfoEx LCIDToLocaleName LocaleNameToLCID GetUserDefaultLocaleName
  # Windows XP, looked up at run time so that Windows 2000 loads the engine
  getaddrinfo freeaddrinfo getnameinfo GetAddrInfoW FreeAddrInfoW)
set(found "")
foreach(binary IN LISTS BINARIES)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${binary}")
  endif()
  foreach(function IN LISTS later)
    if(dump MATCHES "\n[\t ]+[0-9a-f]+[\t ]+[0-9]+[\t ]+${function}\n")
      list(APPEND found "${binary}: ${function}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "imports that Windows XP lacks:\n  ${text}")
endif()
list(LENGTH BINARIES count)
message(STATUS "${count} binaries import nothing that Windows XP lacks")
