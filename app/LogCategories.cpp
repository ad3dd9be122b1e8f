/*
 * Defines the four logging categories; the QtWarningMsg threshold leaves their info messages
 * disabled by default.
 */
#include "LogCategories.h"

Q_LOGGING_CATEGORY(lcSync, "chronalt.sync", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "chronalt.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInterval, "chronalt.interval", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLaunch, "chronalt.launch", QtWarningMsg)
