#pragma once
// A press of any mouse button on a label or picture, as the framework's
// press event gives it.

#include <windows.h>

#include "platform/forms/controls.h"

namespace chronalt::forms {

// Hands a button-down or double-click message to the control's handler;
// false for any other message, or when the control has no handler.
bool pressMessage(TControl& owner, const TMouseEvent& handler, UINT msg, WPARAM wParam,
                  LPARAM lParam);

}  // namespace chronalt::forms
