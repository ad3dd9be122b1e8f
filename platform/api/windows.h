#pragma once
// The Windows API as the program's units call it: on Windows <windows.h>,
// Winsock 2.2, the shell's launches and the sounds themselves; on Linux the
// stand-ins of platform/win and platform/msgqueue, which keep the names and
// signatures of the functions they stand in for. Nothing else includes
// either. A unit that calls a function links what holds it: on Windows the
// system's library (shell32, winmm), on Linux the stand-in's.

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// After <windows.h>, whose types they are declared with.
#include <mmsystem.h>
#include <shellapi.h>
#else
#include "platform/msgqueue/msgqueue.h"
#include "platform/win/codepage.h"
#include "platform/win/cursorpos.h"
#include "platform/win/library.h"
#include "platform/win/shell.h"
#include "platform/win/sound.h"
#include "platform/win/windowsdir.h"
#include "platform/win/winreg.h"
#include "platform/win/winsock.h"
#include "platform/win/wintime.h"
#include "platform/win/wintypes.h"
#endif

#include <string>
#include <string_view>

#include "platform/rtl/sysutils.h"

namespace chronalt::api {

// A UTF-16 text as the wide-character functions take it (wchar_t on
// Windows, char16_t here: the same units).
inline const WCHAR* WideText(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
inline const WCHAR* WideText(const std::u16string& text) { return WideText(text.c_str()); }
inline WCHAR* WideBuffer(char16_t* buffer) { return reinterpret_cast<WCHAR*>(buffer); }

// The program's texts (UTF-8) as the wide-character functions take them, and
// a wide text (up to its NUL) back, by the run time's conversions.
inline std::basic_string<WCHAR> ToWide(std::string_view utf8) {
  const std::u16string wide = UTF8Decode(utf8);
  return std::basic_string<WCHAR>(wide.begin(), wide.end());
}
inline std::string FromWide(const WCHAR* text) {
  return UTF8Encode(reinterpret_cast<const char16_t*>(text));
}

// A function of a loaded module as the type it has, or null.
template <typename Fn>
Fn ProcAddress(HMODULE module, const char* name) {
  // Through the one function type that casts to any other without a warning.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace chronalt::api
