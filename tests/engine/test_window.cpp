/*
 * Ties each window to its object by a pointer kept in the window's extra bytes, where the static
 * Proc finds the action to run. The class is registered once, by the first object built.
 */
#include "tests/engine/test_window.h"

namespace chronalt::test {
namespace {
constexpr const char* kClassName = "engine_test_wnd";
}

TestWindow::TestWindow() {
  static const bool registered = [] {
    const WNDCLASS wndClass{&TestWindow::Proc, sizeof(LONG_PTR), kClassName};
    return RegisterClass(&wndClass);
  }();
  (void)registered;
  hwnd_ = CreateWindow(kClassName);
  SetWindowLongPtr(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
}

TestWindow::~TestWindow() {
  // With the pointer cleared, messages during destruction get default handling and cannot reach
  // this object.
  SetWindowLongPtr(hwnd_, 0, 0);
  DestroyWindow(hwnd_);
}

LRESULT TestWindow::Proc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtr(hwnd, 0));
  if (self && msg == kRun) {
    ++self->runs_;
    if (self->action_) self->action_();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace chronalt::test
