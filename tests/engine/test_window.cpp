#include "tests/engine/test_window.h"

namespace chronalt::test {
namespace {
constexpr const char* kClassName = "engine_test_wnd";
}

TestWindow::TestWindow() {
  static const bool registered = [] {
    const WNDCLASSA wndClass{0,       &TestWindow::Proc, 0,       sizeof(LONG_PTR), nullptr,
                             nullptr, nullptr,           nullptr, nullptr,          kClassName};
    return RegisterClassA(&wndClass) != 0;
  }();
  (void)registered;
  hwnd_ =
      CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
}

TestWindow::~TestWindow() {
  SetWindowLongPtrA(hwnd_, 0, 0);
  DestroyWindow(hwnd_);
}

LRESULT CALLBACK TestWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(hwnd, 0));
  if (self && msg == kRun) {
    ++self->runs_;
    if (self->action_) self->action_();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace chronalt::test
