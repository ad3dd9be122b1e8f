#pragma once
// A hidden window of the test's own, whose handler runs a function: what an
// application's handler would do while the engine's wait dispatches it.

#include <functional>

#include "platform/api/windows.h"

namespace chronalt::test {

class TestWindow {
 public:
  static constexpr UINT kRun = WM_USER + 7;

  TestWindow();
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return hwnd_; }
  // Runs once when kRun is dispatched; any thread may post it.
  void onRun(std::function<void()> action) { action_ = std::move(action); }
  bool post() const { return PostMessageA(hwnd_, kRun, 0, 0); }
  int runs() const { return runs_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
  std::function<void()> action_;
  int runs_ = 0;
};

}  // namespace chronalt::test
