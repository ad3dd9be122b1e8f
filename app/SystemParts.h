#pragma once
// The few things the window's unit does its own way on each system, each
// defined once per system (linux/SystemParts.cpp, win32/SystemParts.cpp).
// On Linux the acts that need root may go through the privileged helper
// (Elevation.h); on Windows the manifest asks for administrator rights before
// the program starts, so nothing stands in for them. User-interface thread.

#include <cstdint>
#include <optional>
#include <string>

#include "app/RepairSteps.h"
#include "app/Unit1.h"

namespace chronalt::app {

// The message box of a write the store could not make.
inline constexpr char kInsufficientRights[] = "Insuffient Access Rights";

// Makes the main form and runs the application's message loop until it is
// closed: the loop's exit code. Linux: the privileged helper is asked for
// right after the window is shown and ended after the loop.
int runMainForm();

// A repair step: Memo2 emptied, then the step's command line run into it
// (Linux: by the privileged helper while one is connected).
void runRepairStep(TForm1& Form, RepairStep Step);

// A write of the store that failed: the message box kInsufficientRights
// (Linux: unless the privileged helper, while one is connected, stores the
// poll interval instead).
void writeRefused(HKEY RootKey, const std::string& Key, const std::string& Name, int32_t Value);

// The troubleshooting page of the time service this machine uses (a build
// setting); none when no page is to be opened. Linux: timesyncd's or
// chrony's, as the service manager answers while the window serves its
// events (TroubleshootingPage.h); none when the application was asked to
// quit meanwhile.
std::optional<std::string> troubleshootingPage();

}  // namespace chronalt::app
