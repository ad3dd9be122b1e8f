#pragma once
// What the run time takes from the system it runs on: the local clock and
// the user's date and time formats. FormatDateTime and withWholeYear, which
// speak the system's own pattern language, are defined beside these.

#include "platform/rtl/sysutils.h"

namespace chronalt::rtl {

// The local date and time now, to the millisecond.
TDateTime systemNow();

// The user's short date (always with the whole year) and long time formats,
// read from the system's locale settings.
TFormatSettings systemFormatSettings();

}  // namespace chronalt::rtl
