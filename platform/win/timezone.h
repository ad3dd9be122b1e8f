#pragma once
// The process's time zone and its Windows-shaped record (the source behind
// GetTimeZoneInformation).

#include <cstdint>
#include <optional>
#include <string>

#include "posixtz.h"
#include "wintime.h"

namespace chronalt::tz {

// The zone in force for this process: TZ as a zone name (":Europe/Berlin",
// "Europe/Berlin", looked up under /usr/share/zoneinfo) or as a POSIX rule;
// without TZ, the system's zone file. nullopt when that cannot be read or
// makes no sense.
std::optional<PosixTimeZone> processTimeZone();

// Test seam: the system's zone file read when TZ is not set (empty restores
// /etc/localtime).
void setLocalTimePath(const std::string& path);

// Fills the Windows record for a zone at the given UTC moment and returns
// TIME_ZONE_ID_UNKNOWN, _STANDARD or _DAYLIGHT.
uint32_t toTimeZoneInformation(const PosixTimeZone& zone, int64_t utcSeconds,
                               TIME_ZONE_INFORMATION& out);

// The day-in-month rule nearest to a POSIX Mm.w.d rule whose time of day is
// outside 00:00..23:59:59 (see the source for the rounding).
SYSTEMTIME monthWeekDayRecord(const TransitionRule& rule);

}  // namespace chronalt::tz
