#pragma once
// For tests of the Win32 build only: the window below a control and the
// window and ID a timer ticks on, to drive them as a user would (messages)
// or look at what Windows shows.

// The common controls' declarations need Windows' own before them.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "platform/forms/controls.h"
#include "platform/forms/extctrls.h"

namespace chronalt::forms::win32 {

HWND window(const TControl* control);

struct TimerWindow {
  HWND window;
  UINT_PTR id;
  bool running;
};
TimerWindow timer(const TTimer* timer);

}  // namespace chronalt::forms::win32
