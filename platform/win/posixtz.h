#pragma once
// The POSIX TZ rule ("EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30", ...): its
// parsed form and the moments of its changes, as glibc and the zone files'
// footers use it (RFC 8536 extensions included: rule times from -167 to
// +167 hours).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chronalt::tz {

// One change of the rule: on which day, and at which local wall-clock time of
// the time in force before the change (seconds, may be negative or past 24 h).
struct TransitionRule {
  enum class Kind {
    JulianNoLeap,  // Jn: day 1..365, 29 February never counted
    ZeroBased,     // n: day 0..365, 29 February counted
    MonthWeekDay,  // Mm.w.d: weekday d (0 = Sunday) of week w (5 = last) of month m
  };
  Kind kind = Kind::MonthWeekDay;
  int day = 0;
  int month = 0;
  int week = 0;
  int weekday = 0;
  int32_t time = 2 * 3600;
};

struct PosixTimeZone {
  std::string standardName;    // without the quoting angle brackets
  std::string daylightName;    // empty without daylight time
  int32_t standardOffset = 0;  // seconds east of UTC (local = UTC + offset)
  int32_t daylightOffset = 0;
  bool hasDaylight = false;
  TransitionRule start;  // into daylight time, at standard wall-clock time
  TransitionRule end;    // back to standard time, at daylight wall-clock time
};

// nullopt for anything that is not a whole, valid rule.
std::optional<PosixTimeZone> parsePosixTimeZone(std::string_view text);

// The UTC moment (seconds since 1970) at which the rule changes in the given
// year, the rule's wall-clock time being read at offsetBefore.
int64_t transitionUtc(const TransitionRule& rule, int64_t year, int32_t offsetBefore);

// The local date of the change in the given year as days since 1970 plus the
// rule's time of day (seconds, not normalised).
int64_t transitionLocalDay(const TransitionRule& rule, int64_t year);

// Whether the zone's daylight time is in force at the UTC moment.
bool daylightInForce(const PosixTimeZone& zone, int64_t utcSeconds);

}  // namespace chronalt::tz
