#pragma once
// The Windows handle, number and text types the stand-ins are declared with,
// in one place, shaped as Windows has them for a 32-bit or 64-bit program, so
// that code written against the stand-ins compiles against <windows.h> too.
// Wide texts are UTF-16 (char16_t here, wchar_t on Windows).

#include <cstdint>

struct HWND__;
using HWND = HWND__*;
using HANDLE = void*;
using HINSTANCE = void*;
using HMODULE = HINSTANCE;
using HMENU = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using LPVOID = void*;
using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using ATOM = WORD;
using UINT = uint32_t;
using DWORD = uint32_t;
using LONG = int32_t;
using FARPROC = void (*)();

using CHAR = char;
using WCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;

constexpr WORD LOWORD(DWORD value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }
constexpr BYTE LOBYTE(WORD w) { return static_cast<BYTE>(w & 0xFF); }
constexpr BYTE HIBYTE(WORD w) { return static_cast<BYTE>(w >> 8); }

// The calling conventions of the Windows API: one and the same here.
#define WINAPI
#define CALLBACK
