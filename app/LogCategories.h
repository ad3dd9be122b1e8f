#pragma once
// The window's note categories. Where a handler turns a failure into a fixed
// outcome on purpose (one memo line, the default interval, a message box, an
// ignored text), the reason is noted here (platform/log/log.h says how to
// see them).

#include "platform/log/log.h"

// Why "Sync Now" failed.
inline constexpr chronalt::log::Category lcSync{"chronalt.sync"};
// Failed reads and writes of the interval.
inline constexpr chronalt::log::Category lcStore{"chronalt.store"};
// Typed intervals that were ignored.
inline constexpr chronalt::log::Category lcInterval{"chronalt.interval"};
// Launches that failed.
inline constexpr chronalt::log::Category lcLaunch{"chronalt.launch"};
