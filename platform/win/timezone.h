#pragma once
// The process's time zone and its Windows-shaped record (the source behind
// GetTimeZoneInformation).

#include <cstdint>
#include <optional>
#include <string>

#include "wintime.h"
#include "zonedata.h"

namespace chronalt::tz {

// The zone in force for this process: TZ as a zone name (":Europe/Berlin",
// "Europe/Berlin", looked up under /usr/share/zoneinfo) or as a POSIX rule;
// without TZ, the system's zone file. nullopt when that cannot be read or
// makes no sense. Reads the file afresh on every call.
std::optional<TimeZoneData> processTimeZone();

// Test seam: the system's zone file read when TZ is not set (empty restores
// /etc/localtime); returns the path it replaces.
std::string setLocalTimePath(const std::string& path);

// Fills the Windows record for a zone at the given UTC moment and returns
// TIME_ZONE_ID_UNKNOWN (no change of offset in the local year of the
// moment), _STANDARD or _DAYLIGHT. The record describes the changes of that
// year, as the zone's transition table or, beyond it, its rule gives them:
// the larger of the year's two offsets is daylight time, each change date is
// the wall-clock time of the clock in force before it, given as the rule's
// day-in-month form where the rule itself makes that change and as the
// absolute date of the year otherwise.
uint32_t toTimeZoneInformation(const TimeZoneData& zone, int64_t utcSeconds,
                               TIME_ZONE_INFORMATION& out);

}  // namespace chronalt::tz
