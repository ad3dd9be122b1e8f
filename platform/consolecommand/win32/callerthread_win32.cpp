#include <utility>

#include "platform/api/windows.h"
#include "platform/consolecommand/callerthread.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::console {
namespace {

// The message that carries a worker's call (its lParam) to the hidden window.
constexpr UINT kCallMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"ChronaltConsoleCommand";

[[noreturn]] void throwLastError(const char* what) {
  throw Exception(Format("%s failed with error %lu", what, GetLastError()));
}

LRESULT CALLBACK callerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kCallMessage) return DefWindowProcW(window, message, wParam, lParam);
  (*reinterpret_cast<const std::function<void()>*>(lParam))();
  // The worker waits on this event until its call has run.
  SetEvent(reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_USERDATA)));
  return 0;
}

void registerWindowClass() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &callerWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  // A second run (another thread's, or one nested in a run) finds it there.
  if (RegisterClassW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throwLastError("RegisterClassW");
}

}  // namespace

struct CallerThread::State {
  explicit State(std::function<void()> quit) : onQuit(std::move(quit)) {
    done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (done == nullptr) throwLastError("CreateEventW");
    registerWindowClass();
    window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
      CloseHandle(done);
      throwLastError("CreateWindowExW");
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(done));
  }

  ~State() {
    DestroyWindow(window);
    CloseHandle(done);
    // The loops outside the run's wait end on it too.
    if (quitSeen) PostQuitMessage(quitCode);
  }

  // One message taken off the thread's queue and handled, as the program's
  // own message loop does: keyboard navigation for the window it is meant
  // for, then the window's handler.
  void dispatch(MSG& message) {
    if (message.message == WM_QUIT) {
      quitSeen = true;
      quitCode = static_cast<int>(message.wParam);
      onQuit();
      return;
    }
    const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  std::function<void()> onQuit;
  HANDLE done = nullptr;
  HWND window = nullptr;
  bool quitSeen = false;
  int quitCode = 0;
};

CallerThread::CallerThread(std::function<void()> onQuit)
    : state_(std::make_unique<State>(std::move(onQuit))) {}

CallerThread::~CallerThread() = default;

void CallerThread::invoke(const std::function<void()>& call) {
  const auto lParam = reinterpret_cast<LPARAM>(&call);
  // A queue full of posted messages still takes a sent one.
  if (!PostMessageW(state_->window, kCallMessage, 0, lParam))
    SendMessageW(state_->window, kCallMessage, 0, lParam);
  WaitForSingleObject(state_->done, INFINITE);
}

void CallerThread::processEvents() {
  MSG message;
  // Messages already seen but not taken count as input too.
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return;
  }
  state_->dispatch(message);
}

}  // namespace chronalt::console
