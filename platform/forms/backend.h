#pragma once
// What each toolkit provides to the toolkit-free part of the forms layer,
// besides the members of the controls it defines.

#include "platform/forms/messages.h"

namespace chronalt::forms {

// Shows the box and returns once the user has closed it (without a window
// system: writes it to standard error).
void presentModal(const MessageBoxRequest& request);

}  // namespace chronalt::forms
