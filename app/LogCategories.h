#pragma once
// The window's logging categories. Where a handler turns a failure into a
// fixed outcome on purpose (one memo line, the default interval, a message
// box, an ignored text), the reason is recorded here. Off by default:
// QT_LOGGING_RULES="chronalt.*.info=true" shows them.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSync)      // chronalt.sync: why "Sync Now" failed
Q_DECLARE_LOGGING_CATEGORY(lcStore)     // chronalt.store: failed reads and writes of the interval
Q_DECLARE_LOGGING_CATEGORY(lcInterval)  // chronalt.interval: typed intervals that were ignored
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)    // chronalt.launch: launches that failed
