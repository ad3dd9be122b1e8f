#pragma once
// Loading libraries by name and the process-bitness test, Windows-shaped:
// LoadLibraryW opens a shared library by its path (dlopen); the system
// library "kernel32.dll" is built in and offers IsWow64Process only.
// GetModuleFileNameW knows the executable (a null module). Failures leave
// their reason, an errno value, as the thread's last error (GetLastError of
// wintime.h). Any thread.

#include "platform/win/wintypes.h"

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
// The executable's full path for a null module; the length copied, or nSize
// with the path cut when it does not fit; 0 for any other module.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// The system's version as Windows reports it: major in the low byte, minor
// in the next. Here it is that of Windows 7 (6.1), whose defaults the
// system's own match (socket buffers sized by the system).
DWORD GetVersion();

HANDLE GetCurrentProcess();
// A native process never runs under WOW64 here: the flag is always false.
BOOL IsWow64Process(HANDLE hProcess, BOOL* Wow64Process);
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);
