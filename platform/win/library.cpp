#include "platform/win/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/wintime.h"

namespace {

// The one built-in module.
int kernel32Module;

std::string utf8(LPCWSTR text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.pop_back();  // the terminating zero
  return result;
}

bool namesKernel32(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "kernel32.dll" || name == "kernel32";
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  const std::string name = lpLibFileName ? utf8(lpLibFileName) : std::string();
  if (namesKernel32(name)) return &kernel32Module;
  void* module = name.empty() ? nullptr : dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) SetLastError(ENOENT);
  return module;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  FARPROC proc = nullptr;
  if (hModule == &kernel32Module) {
    if (lpProcName != nullptr && std::strcmp(lpProcName, "IsWow64Process") == 0) {
      proc = reinterpret_cast<FARPROC>(&IsWow64Process);
    }
  } else if (hModule != nullptr && lpProcName != nullptr) {
    proc = reinterpret_cast<FARPROC>(dlsym(hModule, lpProcName));
  }
  if (proc == nullptr) SetLastError(ENOENT);
  return proc;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  if (hLibModule == &kernel32Module) return 1;
  return hLibModule != nullptr && dlclose(hLibModule) == 0 ? 1 : 0;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  char path[PATH_MAX];
  const ssize_t n = hModule == nullptr ? readlink("/proc/self/exe", path, sizeof path) : -1;
  if (n <= 0 || nSize == 0 || lpFilename == nullptr) return 0;
  const int units = MultiByteToWideChar(CP_UTF8, 0, path, static_cast<int>(n), nullptr, 0);
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, path, static_cast<int>(n), wide.data(), units);
  // Cut to the buffer, which always ends in a zero.
  const size_t copied = std::min<size_t>(wide.size(), nSize - 1);
  std::copy_n(wide.data(), copied, lpFilename);
  lpFilename[copied] = u'\0';
  if (copied < wide.size()) {
    SetLastError(ENAMETOOLONG);
    return nSize;
  }
  return static_cast<DWORD>(copied);
}

DWORD GetVersion() { return 6 | (1 << 8); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL IsWow64Process(HANDLE, BOOL* Wow64Process) {
  if (Wow64Process == nullptr) {
    SetLastError(EINVAL);
    return 0;
  }
  *Wow64Process = 0;
  return 1;
}
