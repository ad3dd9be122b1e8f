#pragma once
// The web pages the window's links open and the names shown for them, as the
// build sets them (cmake/buildconfig.cmake).

#include "cmake/buildconfig.h"

namespace chronalt::app {

// Home page: the About page's address label and logo banner.
inline constexpr char kHomePageUrl[] = CHRONALT_HOME_URL;
inline constexpr char kHomePageName[] = CHRONALT_HOME_NAME;
// The current time in one US state: the notice under the window's title.
inline constexpr char kStateTimeUrl[] = CHRONALT_STATE_TIME_URL;
// Troubleshooting the time service: the Repair Service page's link. Windows:
// the Windows Time service's. Linux: systemd-timesyncd's (and any service's
// without a page of its own), and chrony's (empty on Windows).
inline constexpr char kTroubleshootingUrl[] = CHRONALT_TROUBLESHOOTING_URL;
inline constexpr char kChronyTroubleshootingUrl[] = CHRONALT_CHRONY_TROUBLESHOOTING_URL;

}  // namespace chronalt::app
