#include <string>

#include "platform/api/windows.h"
#include "platform/rtl/sysutils.h"

namespace {

// The system's description of an error, without its closing full stop and
// line end.
std::string SysErrorMessage(DWORD code) {
  WCHAR* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<WCHAR*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::string message = chronalt::api::FromWide(text);
  LocalFree(text);
  while (!message.empty() &&
         (static_cast<unsigned char>(message.back()) <= ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

}  // namespace

void RaiseLastOSError() {
  const DWORD code = GetLastError();
  throw EOSError(code, Format("System Error.  Code: %lu.%s%s", code, sLineBreak,
                              SysErrorMessage(code).c_str()));
}
