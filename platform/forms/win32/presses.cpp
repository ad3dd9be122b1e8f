#include "platform/forms/win32/presses.h"

#include <windowsx.h>

#include <optional>

#include "platform/forms/win32/peer.h"

namespace chronalt::forms {
namespace {

struct Press {
  TMouseButton button;
  bool doubleClick;
};

std::optional<Press> pressOf(UINT msg, WPARAM wParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      return Press{mbLeft, false};
    case WM_LBUTTONDBLCLK:
      return Press{mbLeft, true};
    case WM_RBUTTONDOWN:
      return Press{mbRight, false};
    case WM_RBUTTONDBLCLK:
      return Press{mbRight, true};
    case WM_MBUTTONDOWN:
      return Press{mbMiddle, false};
    case WM_MBUTTONDBLCLK:
      return Press{mbMiddle, true};
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
      return Press{GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? mbExtra1 : mbExtra2,
                   msg == WM_XBUTTONDBLCLK};
    default:
      return std::nullopt;
  }
}

TShiftState shiftOf(WPARAM keys, bool doubleClick) {
  TShiftState shift;
  if (keys & MK_SHIFT) shift.Include(ssShift);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  if (keys & MK_CONTROL) shift.Include(ssCtrl);
  if (keys & MK_LBUTTON) shift.Include(ssLeft);
  if (keys & MK_RBUTTON) shift.Include(ssRight);
  if (keys & MK_MBUTTON) shift.Include(ssMiddle);
  if (doubleClick) shift.Include(ssDouble);
  return shift;
}

}  // namespace

bool pressMessage(TControl& owner, const TMouseEvent& handler, UINT msg, WPARAM wParam,
                  LPARAM lParam) {
  const std::optional<Press> press = pressOf(msg, wParam);
  if (!press || !handler) return false;
  const TShiftState shift = shiftOf(GET_KEYSTATE_WPARAM(wParam), press->doubleClick);
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  deliver(owner, [&] { handler(&owner, press->button, shift, x, y); });
  return true;
}

}  // namespace chronalt::forms
