#pragma once
// The mouse pointer's position in screen coordinates, read and set as the
// Windows functions do, over the desktop's pointer. FALSE (and nothing
// done) without a GUI application, or with nowhere to write the position.

#include "platform/win/wintypes.h"

struct POINT {
  LONG x;
  LONG y;
};

BOOL GetCursorPos(POINT* lpPoint);
BOOL SetCursorPos(int X, int Y);
