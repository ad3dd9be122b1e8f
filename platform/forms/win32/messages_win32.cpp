// The message boxes and the application's title on Win32.

#include "platform/api/windows.h"
#include "platform/forms/backend.h"

namespace chronalt::forms {

void presentModal(const MessageBoxRequest& request) {
  const UINT icon = request.kind == MessageBoxRequest::Kind::Error ? MB_ICONERROR : 0;
  MessageBoxW(GetActiveWindow(), api::ToWide(request.text).c_str(),
              api::ToWide(request.caption).c_str(), MB_OK | icon);
}

std::string applicationTitle() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  const size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return api::FromWide(name.c_str());
}

}  // namespace chronalt::forms
