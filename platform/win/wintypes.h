#pragma once
// The Windows handle and message-word types the stand-ins are declared with,
// in one place: a window handle is the same type for the message queue and
// for the shell's launches.

#include <cstdint>

struct HWND__;
using HWND = HWND__*;
using HANDLE = void*;
using HMODULE = void*;
using BOOL = int;
using LONG = int32_t;
using FARPROC = void (*)();

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
