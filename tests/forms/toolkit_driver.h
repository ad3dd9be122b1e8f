#pragma once
// What the forms layer's shared tests do to a form as a user, another program
// or the system would, on the toolkit of the build: show it, move the focus,
// type, pick, click. Each returns once the toolkit has handled what it did.
// UI thread only.

#include <string>

#include "platform/forms/comctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/stdctrls.h"

namespace chronalt::test::toolkit {

// Shows the form and makes it the active window.
void showActive(TForm* form);
bool hasFocus(TWinControl* control);
// The width of the text in the control's font, as the toolkit measures text.
int textWidth(TControl* control, const std::string& text);
// The focus leaves the focused control for something that is no control of
// its window: another program, then (Qt) the control's own context menu or
// (Windows) no window at all.
void focusLeavesTheWindow(TWinControl* focused);
void pressTab(TWinControl* focused);
// Ctrl+Tab, as the application's loop receives it.
void pressCtrlTab(TWinControl* focused);
void type(TWinControl* focused, const std::string& text);
void pressBackspace(TWinControl* focused);
void pressDown(TWinControl* focused);
void click(TButton* button);
void clickTab(TPageControl* pages, int index);

}  // namespace chronalt::test::toolkit
