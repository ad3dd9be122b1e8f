#include "platform/win/timezone.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/posix/uniquefd.h"
#include "platform/rtl/civildays.h"
#include "platform/win/tzif.h"

namespace chronalt::tz {

using rtl::civilFromDays;
using rtl::daysFromCivil;
using rtl::floorDiv;
using rtl::yearOfSeconds;

namespace {

constexpr const char* kZoneInfoDir = "/usr/share/zoneinfo";
constexpr const char* kDefaultLocalTime = "/etc/localtime";
// Real zone files are a few kilobytes; anything this large is not one.
constexpr off_t kMaxZoneFileSize = 1 << 20;

std::mutex localTimeMutex;
std::string localTimePath = kDefaultLocalTime;

enum class FileStatus { Read, Missing, Failed };

FileStatus readSmallFile(const std::string& path, std::vector<unsigned char>& out) {
  const posix::Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? FileStatus::Missing : FileStatus::Failed;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxZoneFileSize)
    return FileStatus::Failed;
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = read(fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return FileStatus::Read;
}

TimeZoneData utc() {
  PosixTimeZone rule;
  rule.standardName = "UTC";
  return zoneFromRule(rule);
}

// Where a zone name's file is. Like the C library, a name may be an absolute
// path; a privileged (set-id) process takes only names under the zone folder,
// and no name may climb out of it with "..".
std::optional<std::string> zoneFilePath(std::string_view name) {
  for (size_t at = 0; (at = name.find("..", at)) != std::string_view::npos; at += 2) {
    const bool startsPart = at == 0 || name[at - 1] == '/';
    const bool endsPart = at + 2 == name.size() || name[at + 2] == '/';
    if (startsPart && endsPart) return std::nullopt;
  }
  if (name.front() == '/') {
    if (getauxval(AT_SECURE) != 0) return std::nullopt;
    return std::string(name);
  }
  return std::string(kZoneInfoDir) + "/" + std::string(name);
}

}  // namespace

std::string setLocalTimePath(const std::string& path) {
  std::lock_guard lock(localTimeMutex);
  return std::exchange(localTimePath, path.empty() ? kDefaultLocalTime : path);
}

std::optional<TimeZoneData> processTimeZone() {
  std::vector<unsigned char> bytes;
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) {
    std::string path;
    {
      std::lock_guard lock(localTimeMutex);
      path = localTimePath;
    }
    switch (readSmallFile(path, bytes)) {
      case FileStatus::Missing:
        return utc();  // no system zone: the C library runs on UTC
      case FileStatus::Failed:
        return std::nullopt;
      case FileStatus::Read:
        return readTzif(bytes);
    }
  }
  std::string_view value(tz);
  const bool nameOnly = !value.empty() && value.front() == ':';
  if (nameOnly) value.remove_prefix(1);
  if (value.empty()) return utc();
  if (const auto path = zoneFilePath(value)) {
    const auto status = readSmallFile(*path, bytes);
    if (status == FileStatus::Read) {
      if (auto zone = readTzif(bytes)) return zone;
    }
  }
  if (nameOnly) return std::nullopt;
  if (const auto rule = parsePosixTimeZone(value)) return zoneFromRule(*rule);
  return std::nullopt;
}

namespace {

int32_t roundToMinutes(int32_t seconds) {
  return static_cast<int32_t>(floorDiv(int64_t{seconds} + 30, 60));
}

// The system's zone data names its times only by abbreviation ("EST",
// "CEST", "+0530" for <+0530>): those are the record's names. They are ASCII;
// anything else shows as '?'. Cut to the 32 units of the record,
// NUL-terminated when shorter, the rest zero.
void setName(char16_t (&field)[32], const std::string& name) {
  std::fill(std::begin(field), std::end(field), u'\0');
  for (size_t i = 0; i < name.size() && i < 32; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    field[i] = c < 0x80 ? c : u'?';
  }
}

// The year's changes: those whose wall-clock time, on the clock in force
// before them, falls in the year. Offsets stay within two days of UTC.
std::vector<OffsetChange> changesOfYear(const TimeZoneData& zone, int64_t year) {
  constexpr int64_t kMargin = 2 * 86400;
  auto changes = offsetChanges(zone, daysFromCivil(year, 1, 1) * 86400 - kMargin,
                               daysFromCivil(year + 1, 1, 1) * 86400 + kMargin);
  std::erase_if(changes, [year](const OffsetChange& change) {
    return yearOfSeconds(change.at + change.before.offset) != year;
  });
  return changes;
}

// Of the changes that pass the test, the one nearest to the moment (of two
// as near, the earlier).
template <typename Test>
const OffsetChange* nearestChange(const std::vector<OffsetChange>& changes, int64_t utc,
                                  Test test) {
  const OffsetChange* found = nullptr;
  int64_t best = INT64_MAX;
  for (const OffsetChange& change : changes) {
    // Both lie within the year around the moment: the difference cannot overflow.
    const int64_t distance = change.at > utc ? change.at - utc : utc - change.at;
    if (test(change) && distance < best) {
      best = distance;
      found = &change;
    }
  }
  return found;
}

// An absolute rule: a wall-clock moment in seconds since 1970.
SYSTEMTIME absoluteRecord(int64_t localSeconds) {
  const int64_t days = floorDiv(localSeconds, 86400);
  const int64_t secondOfDay = localSeconds - days * 86400;
  int64_t y = 0, m = 0, d = 0;
  civilFromDays(days, y, m, d);
  SYSTEMTIME st{};
  st.wYear = static_cast<uint16_t>(std::clamp<int64_t>(y, 1, 9999));
  st.wMonth = static_cast<uint16_t>(m);
  st.wDayOfWeek = static_cast<uint16_t>(((days + 4) % 7 + 7) % 7);  // 1 January 1970: Thursday
  st.wDay = static_cast<uint16_t>(d);
  st.wHour = static_cast<uint16_t>(secondOfDay / 3600);
  st.wMinute = static_cast<uint16_t>(secondOfDay / 60 % 60);
  st.wSecond = static_cast<uint16_t>(secondOfDay % 60);
  return st;
}

// A rule's change in the day-in-month form, when the rule makes this very
// change: then the record reads like the system's own for an ordinary rule.
// A day-of-year rule, or a time outside 00:00..23:59:59 (which can move the
// weekday and, in some years, the week), has no such form.
std::optional<SYSTEMTIME> recurringRecord(const TimeZoneData& zone, const OffsetChange& change,
                                          int64_t year) {
  if (!zone.rule || !zone.rule->hasDaylight) return std::nullopt;
  const PosixTimeZone& rule = *zone.rule;
  const struct {
    const TransitionRule& when;
    int32_t before, after;
  } ruleChanges[] = {{rule.start, rule.standardOffset, rule.daylightOffset},
                     {rule.end, rule.daylightOffset, rule.standardOffset}};
  for (const auto& c : ruleChanges) {
    const TransitionRule& r = c.when;
    if (r.kind != TransitionRule::Kind::MonthWeekDay || r.time < 0 || r.time >= 86400 ||
        change.before.offset != c.before || change.after.offset != c.after ||
        transitionUtc(r, year, c.before) != change.at)
      continue;
    return SYSTEMTIME{0,
                      static_cast<uint16_t>(r.month),
                      static_cast<uint16_t>(r.weekday),
                      static_cast<uint16_t>(r.week),
                      static_cast<uint16_t>(r.time / 3600),
                      static_cast<uint16_t>(r.time / 60 % 60),
                      static_cast<uint16_t>(r.time % 60),
                      0};
  }
  return std::nullopt;
}

// The change's date; without one (a year with a single change) 1 January
// 00:00, so that the year begins in the time the change leaves.
SYSTEMTIME changeRecord(const TimeZoneData& zone, const OffsetChange* change, int64_t year) {
  if (change == nullptr) return absoluteRecord(daysFromCivil(year, 1, 1) * 86400);
  if (auto recurring = recurringRecord(zone, *change, year)) return *recurring;
  return absoluteRecord(change->at + change->before.offset);
}

}  // namespace

uint32_t toTimeZoneInformation(const TimeZoneData& zone, int64_t utcSeconds,
                               TIME_ZONE_INFORMATION& out) {
  out = TIME_ZONE_INFORMATION{};
  const LocalTimeType now = timeTypeAt(zone, utcSeconds);
  const int64_t year = yearOfSeconds(utcSeconds + now.offset);
  const auto changes = changesOfYear(zone, year);

  // A year without a change keeps one time: the record has only its bias and
  // its name (permanent daylight time included).
  const OffsetChange* nearest =
      nearestChange(changes, utcSeconds, [](const OffsetChange&) { return true; });
  if (nearest == nullptr) {
    out.Bias = -roundToMinutes(now.offset);
    setName(out.StandardName, now.name);
    return TIME_ZONE_ID_UNKNOWN;
  }

  // The year's other time is the one across the nearest change (no change
  // lies between it and the moment). Windows knows only daylight time ahead
  // of standard time: the larger offset is daylight time, whatever the data
  // calls it (Dublin's winter GMT and Casablanca's +00 in Ramadan are the
  // data's "daylight" time, an hour back). A year with more changes than the
  // record holds gives the nearest change of each kind.
  const LocalTimeType& other = nearest->at <= utcSeconds ? nearest->before : nearest->after;
  const bool inDaylight = now.offset > other.offset;
  const LocalTimeType& standard = inDaylight ? other : now;
  const LocalTimeType& daylight = inDaylight ? now : other;
  const OffsetChange* intoDaylight =
      nearestChange(changes, utcSeconds, [&](const OffsetChange& change) {
        return change.before.offset == standard.offset && change.after.offset == daylight.offset;
      });
  const OffsetChange* intoStandard =
      nearestChange(changes, utcSeconds, [&](const OffsetChange& change) {
        return change.before.offset == daylight.offset && change.after.offset == standard.offset;
      });

  setName(out.StandardName, standard.name);
  setName(out.DaylightName, daylight.name);
  out.StandardDate = changeRecord(zone, intoStandard, year);
  out.DaylightDate = changeRecord(zone, intoDaylight, year);
  out.Bias = -roundToMinutes(standard.offset);
  out.StandardBias = 0;
  out.DaylightBias = -(roundToMinutes(daylight.offset) - roundToMinutes(standard.offset));
  return inDaylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

}  // namespace chronalt::tz
