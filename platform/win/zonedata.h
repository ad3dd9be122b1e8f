#pragma once
// A time zone as the system's data holds it: a table of transitions between
// local time types (a compiled zone file's body) and a POSIX rule for the
// time after the table (its footer, or a TZ rule alone). Answers which time
// is in force at a moment and where the offset from UTC changes, the way the
// C library reads the same data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "posixtz.h"

namespace chronalt::tz {

struct LocalTimeType {
  int32_t offset = 0;  // seconds east of UTC (local = UTC + offset)
  bool isDaylight = false;
  std::string name;  // the abbreviation ("CEST", "+0530")
};

// A moment at which the offset from UTC changes.
struct OffsetChange {
  int64_t at = 0;  // UTC seconds since 1970
  LocalTimeType before;
  LocalTimeType after;
};

struct TimeZoneData {
  // Strictly ascending UTC moments, and for each the index in types of the
  // time that begins there.
  std::vector<int64_t> transitionTimes;
  std::vector<uint8_t> transitionTypes;
  // Every index in transitionTypes is valid; the first type also holds
  // before the first transition. Empty only when a rule is present.
  std::vector<LocalTimeType> types;
  // Holds from the last transition on (always, without transitions). Without
  // a rule the last transition's type holds for ever.
  std::optional<PosixTimeZone> rule;
};

// A zone given by a TZ rule alone.
TimeZoneData zoneFromRule(const PosixTimeZone& rule);

// The local time in force at a UTC moment.
LocalTimeType timeTypeAt(const TimeZoneData& zone, int64_t utc);

// The changes of offset at moments in (from, to], in time order; a change of
// name or of the daylight flag alone is none. Meant for spans of a few years.
std::vector<OffsetChange> offsetChanges(const TimeZoneData& zone, int64_t from, int64_t to);

}  // namespace chronalt::tz
