// The shared forms tests' actions on the Win32 controls, through the window
// messages the system sends, each handled before it returns.

#include "platform/api/windows.h"
#include "platform/forms/win32/win32access.h"
#include "tests/forms/toolkit_driver.h"

namespace chronalt::test::toolkit {

namespace {

using forms::win32::window;

void pump() { Application->ProcessMessages(); }

// A key as the dialog manager of the control's window sees it.
void pressInTheDialog(TWinControl* focused, WPARAM key) {
  MSG press{window(focused), WM_KEYDOWN, key, 1, 0, {}};
  IsDialogMessageW(GetAncestor(window(focused), GA_ROOT), &press);
  pump();
}

void setControlKey(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

}  // namespace

void showActive(TForm* form) {
  form->Show();
  SetForegroundWindow(window(form));
  pump();
}

bool hasFocus(TWinControl* control) { return GetFocus() == window(control); }

int textWidth(TControl* control, const std::string& text) {
  HWND w = window(control);
  HDC dc = GetDC(w);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  const std::wstring wide = api::ToWide(text);
  SIZE extent{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(w, dc);
  return extent.cx;
}

void focusLeavesTheWindow(TWinControl* focused) {
  SendMessageW(window(focused), WM_KILLFOCUS, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0);
  SendMessageW(window(focused), WM_KILLFOCUS, 0, 0);
}

void pressTab(TWinControl* focused) { pressInTheDialog(focused, VK_TAB); }

void pressCtrlTab(TWinControl* focused) {
  // Posted, so that it comes through the application's loop.
  setControlKey(true);
  PostMessageW(window(focused), WM_KEYDOWN, VK_TAB, 1);
  pump();
  setControlKey(false);
}

void type(TWinControl* focused, const std::string& text) {
  for (wchar_t c : api::ToWide(text)) {
    SendMessageW(window(focused), WM_CHAR, c, 1);
    pump();
  }
}

void pressBackspace(TWinControl* focused) {
  SendMessageW(window(focused), WM_CHAR, VK_BACK, 1);
  pump();
}

void pressDown(TWinControl* focused) {
  SendMessageW(window(focused), WM_KEYDOWN, VK_DOWN, 0);
  pump();
}

void click(TButton* button) { SendMessageW(window(button), BM_CLICK, 0, 0); }

void clickTab(TPageControl* pages, int index) {
  RECT tab{};
  TabCtrl_GetItemRect(window(pages), index, &tab);
  const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  SendMessageW(window(pages), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(window(pages), WM_LBUTTONUP, 0, at);
  pump();
}

}  // namespace chronalt::test::toolkit
