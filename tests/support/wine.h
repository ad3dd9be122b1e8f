#pragma once
// Whether a Windows test program runs under Wine rather than on Windows:
// where the two differ, a test of what Windows does is skipped with the
// reason. Never on Linux.

#ifdef _WIN32
#include <windows.h>
#endif

namespace chronalt::test {

inline bool RunsUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace chronalt::test
