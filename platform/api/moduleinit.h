#pragma once
// CHRONALT_MODULE_INIT(start, stop): runs a shared library's own start when
// it is loaded into a process and its stop when it is unloaded, once each.
// start takes the module's handle: on Windows the DLL's, from its DllMain
// (under the loader's lock: start and stop must not wait for other threads);
// on Linux none (nullptr), from constructor and destructor functions. One use
// per module, at namespace scope.

#ifdef _WIN32
#include <windows.h>

#define CHRONALT_MODULE_INIT(start, stop)                                  \
  extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) { \
    if (reason == DLL_PROCESS_ATTACH) start(module);                       \
    if (reason == DLL_PROCESS_DETACH) stop();                              \
    return TRUE;                                                           \
  }
#else
#define CHRONALT_MODULE_INIT(start, stop)                                            \
  __attribute__((constructor)) static void ChronaltModuleStart() { start(nullptr); } \
  __attribute__((destructor)) static void ChronaltModuleStop() { stop(); }
#endif
