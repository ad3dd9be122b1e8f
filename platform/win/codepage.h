#pragma once
// The code-page conversions of the Windows API over iconv. The system's ANSI
// code page (CP_ACP) is UTF-8 here, the locale's character set.
//
// Only the forms the program uses: no flags; a length of -1 for a
// zero-terminated input (the zero is converted too); an output size of 0
// asks for the length needed. An input unit that does not convert becomes
// U+FFFD (to UTF-16) or the default character, "?" (to 8-bit text). A code
// page the system does not know fails the conversion. Any thread.

#include "platform/win/wintypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// The ANSI code page: 65001 (UTF-8).
UINT GetACP();

// Units written (or needed), 0 on failure.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// Bytes written (or needed), 0 on failure. lpDefaultChar: null for "?";
// lpUsedDefaultChar may be null.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar);
