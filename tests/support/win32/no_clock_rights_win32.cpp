#include <windows.h>

#include <vector>

#include "tests/support/no_clock_rights.h"

namespace chronalt::test {
namespace {

// The process token's right to change the system time, however it stands.
bool tokenHoldsClockRight(HANDLE token) {
  LUID luid;
  if (!LookupPrivilegeValueW(nullptr, L"SeSystemtimePrivilege", &luid)) return true;
  DWORD size = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
  if (size == 0 || !GetTokenInformation(token, TokenPrivileges, privileges, size, &size)) {
    return true;  // cannot tell: assume the worst
  }
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID& held = privileges->Privileges[i].Luid;
    if (held.LowPart == luid.LowPart && held.HighPart == luid.HighPart) return true;
  }
  return false;
}

}  // namespace

bool holdsClockRights() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
  const bool held = tokenHoldsClockRight(token);
  CloseHandle(token);
  return held;
}

bool dropClockRights() {
  // SetSystemTime enables the right itself where the token holds it, even
  // disabled: it has to go from the token.
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES removal{};
    removal.PrivilegeCount = 1;
    removal.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    if (LookupPrivilegeValueW(nullptr, L"SeSystemtimePrivilege", &removal.Privileges[0].Luid)) {
      AdjustTokenPrivileges(token, FALSE, &removal, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  return !holdsClockRights();
}

unsigned clockRefusalError() { return ERROR_PRIVILEGE_NOT_HELD; }

}  // namespace chronalt::test
