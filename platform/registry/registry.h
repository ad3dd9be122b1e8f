#pragma once
// The registry wrapper, TRegistry, as the poll interval store and the
// helpers use it: created with the access OpenKey asks for, one key open at
// a time under RootKey, released (closing its key) when it goes.
// Windows: the registry itself (RegOpenKeyExW, RegCreateKeyExW,
// RegQueryValueExW, RegSetValueExW, RegCloseKey). Linux: the hive files of
// platform/win/registry.h. One wrapper belongs to one thread.

#include <cstdint>
#include <string>

#include "platform/rtl/sysutils.h"

// The registry's handle and access rights only.
#ifdef _WIN32
#include <windows.h>
#else
#include "platform/win/winreg.h"
#endif

// Raised by the reads and writes of TRegistry.
class ERegistryException : public Exception {
 public:
  explicit ERegistryException(const std::string& message, int error = 0)
      : Exception(message), Error(error) {}
  // The system's error number behind the failure (Linux: an errno; Windows:
  // the registry function's result); 0 when there is none.
  int Error;
};

class TRegistry {
 public:
  explicit TRegistry(uint32_t AAccess = KEY_ALL_ACCESS);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey = HKEY_LOCAL_MACHINE;

  // Key paths use backslashes and are compared without regard to case; a
  // path is taken from the open key, or from RootKey when none is open or it
  // starts with a backslash. Either open first closes the key that is open,
  // whether or not the new one opens.
  // For reading only (KEY_READ), whatever access the wrapper has.
  bool OpenKeyReadOnly(const std::string& Key);
  // With the wrapper's access; CanCreate makes the missing keys of the path
  // (non-volatile).
  bool OpenKey(const std::string& Key, bool CanCreate);
  // Without forcing a flush.
  void CloseKey();

  // REG_DWORD only, its 32 bits as a signed number; anything else (missing
  // value, another type or size, no open key, no right to read) raises
  // ERegistryException.
  int32_t ReadInteger(const std::string& Name);
  // Stores the two's-complement pattern as REG_DWORD; raises on failure
  // (no open key, or one opened without the right to set values), with the
  // system's error number of why no key could be opened or written, where
  // one said.
  void WriteInteger(const std::string& Name, int32_t Value);
  // REG_SZ; raises as WriteInteger does (the hive also for a text with a
  // control character).
  void WriteString(const std::string& Name, const std::string& Value);

 private:
  struct Impl;
  Impl* impl_;
};

namespace chronalt::registry {

// The failures' messages, worded alike on both systems.
inline ERegistryException readFailed(const std::string& name) {
  return ERegistryException("Failed to get data for '" + name + "'");
}
inline ERegistryException notAnInteger(const std::string& name) {
  return ERegistryException("Invalid data type for '" + name + "'");
}
inline ERegistryException writeFailed(const std::string& name, int error = 0) {
  return ERegistryException("Failed to set data for '" + name + "'", error);
}

}  // namespace chronalt::registry
