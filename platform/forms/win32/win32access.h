#pragma once
// For tests of the Win32 build only: the window below a control and the
// window and ID a timer ticks on, to drive them as a user would (messages)
// or look at what Windows shows.

#include <windows.h>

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
