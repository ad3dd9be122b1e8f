#pragma once
// The registry stand-in: one typed hive per root key, kept as a text file in
// the registry export format under the hive folder. Writes replace the file
// atomically under a lock.

#include <cstdint>
#include <string>

#include "platform/rtl/sysutils.h"

enum class HKEY : uint32_t { HKEY_LOCAL_MACHINE = 0x80000002 };
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::HKEY_LOCAL_MACHINE;

constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Raised by the reads and writes of TRegistry.
class ERegistryException : public Exception {
 public:
  explicit ERegistryException(const std::string& message, int error = 0)
      : Exception(message), Error(error) {}
  // The system's error number behind the failure; 0 when there is none.
  int Error;
};

class TRegistry {
 public:
  explicit TRegistry(uint32_t AAccess = KEY_ALL_ACCESS);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey = HKEY_LOCAL_MACHINE;

  // Key paths use backslashes and are compared without regard to case.
  bool OpenKeyReadOnly(const std::string& Key);
  bool OpenKey(const std::string& Key, bool CanCreate);
  void CloseKey();

  // REG_DWORD only, its 32 bits as a signed number; anything else (missing
  // value, another type, no open key) raises ERegistryException.
  int32_t ReadInteger(const std::string& Name);
  // Stores the two's-complement pattern as REG_DWORD; raises on failure
  // (with the errno of why no key could be opened or written, where one said).
  void WriteInteger(const std::string& Name, int32_t Value);
  void WriteString(const std::string& Name, const std::string& Value);

 private:
  struct Impl;
  Impl* impl_;
};

namespace chronalt::registry {

// The folder holding the hive files: CHRONALT_HIVE_DIR when set, else the
// system's (/var/lib/chronalt/registry).
std::string hiveDirectory();

}  // namespace chronalt::registry
