// Waits for a top-level window of the given class and caption to be shown,
// then closes it as the user would (WM_CLOSE) and waits for it to go.
//   close_window CLASS CAPTION MILLISECONDS
// Exit status: 0 closed, 1 never shown, 2 still there after the close, 3 usage.

#include <windows.h>

#include <cstdlib>
#include <cwchar>

namespace {

enum Outcome { kClosed = 0, kNeverShown = 1, kNotClosed = 2, kUsage = 3 };

constexpr DWORD kPollMilliseconds = 50;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return kUsage;
  const DWORD limit = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
  const DWORD start = GetTickCount();
  HWND window = nullptr;
  while ((window = FindWindowW(argv[1], argv[2])) == nullptr || !IsWindowVisible(window)) {
    if (GetTickCount() - start > limit) return kNeverShown;
    Sleep(kPollMilliseconds);
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  while (IsWindow(window)) {
    if (GetTickCount() - start > limit) return kNotClosed;
    Sleep(kPollMilliseconds);
  }
  return kClosed;
}
