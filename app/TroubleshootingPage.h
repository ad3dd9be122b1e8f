#pragma once
// On Linux the Repair Service page's link (troubleshootingPage, SystemParts.h)
// leads to the troubleshooting page of the time service this machine uses.
// systemd is asked which one that is (platform/timesvc/detect.h) through a
// console command, so the window keeps serving its events while the service
// manager answers: a slow one delays the link, never the window. An answer
// that has not come within the limit counts as none, and the page for
// systemd-timesyncd (which stands for any service without a page of its
// own) is the one.
//
// User-interface thread. Other handlers may run while it waits, a second
// press of the link included (each press asks on its own).

#include <chrono>

#include "app/SystemParts.h"

namespace chronalt::app {

// Seam for tests: how long the service manager may take, returning the limit
// it replaces.
std::chrono::milliseconds setServiceQueryLimit(std::chrono::milliseconds limit);

}  // namespace chronalt::app
