#include "timezone.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "civildays.h"
#include "tzif.h"

namespace chronalt::tz {

using rtl::civilFromDays;
using rtl::floorDiv;

namespace {

constexpr const char* kZoneInfoDir = "/usr/share/zoneinfo";
constexpr const char* kDefaultLocalTime = "/etc/localtime";
// Real zone files are a few kilobytes; anything this large is not one.
constexpr off_t kMaxZoneFileSize = 1 << 20;

std::mutex localTimeMutex;
std::string localTimePath = kDefaultLocalTime;

enum class FileStatus { Read, Missing, Failed };

FileStatus readSmallFile(const std::string& path, std::vector<unsigned char>& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileStatus::Missing : FileStatus::Failed;
  struct stat st {};
  FileStatus status = FileStatus::Failed;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxZoneFileSize) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    out.resize(done);
    status = FileStatus::Read;
  }
  close(fd);
  return status;
}

PosixTimeZone utc() {
  PosixTimeZone zone;
  zone.standardName = "UTC";
  return zone;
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

void setLocalTimePath(const std::string& path) {
  std::lock_guard lock(localTimeMutex);
  localTimePath = path.empty() ? kDefaultLocalTime : path;
}

std::optional<PosixTimeZone> processTimeZone() {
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
  return parsePosixTimeZone(value);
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

// A rule with a fixed day of the year has no recurring Windows form: it is
// given as the absolute date (and time of day) of its change in the year the
// record is read for, which is exact for that year.
SYSTEMTIME absoluteRecord(const TransitionRule& rule, int64_t year) {
  const int64_t moment = transitionLocalDay(rule, year) * 86400 + rule.time;
  const int64_t days = floorDiv(moment, 86400);
  const int64_t secondOfDay = moment - days * 86400;
  int64_t y = 0, m = 0, d = 0;
  civilFromDays(days, y, m, d);
  SYSTEMTIME st{};
  st.wYear = static_cast<uint16_t>(std::clamp<int64_t>(y, 1, 9999));
  st.wMonth = static_cast<uint16_t>(m);
  st.wDayOfWeek = static_cast<uint16_t>(((days + 4) % 7 + 7) % 7);
  st.wDay = static_cast<uint16_t>(d);
  st.wHour = static_cast<uint16_t>(secondOfDay / 3600);
  st.wMinute = static_cast<uint16_t>(secondOfDay / 60 % 60);
  st.wSecond = static_cast<uint16_t>(secondOfDay % 60);
  return st;
}

SYSTEMTIME transitionRecord(const TransitionRule& rule, int64_t year) {
  return rule.kind == TransitionRule::Kind::MonthWeekDay ? monthWeekDayRecord(rule)
                                                         : absoluteRecord(rule, year);
}

}  // namespace

// A Windows rule's time of day lies within one day, a POSIX one may reach
// 167 hours either way ("M3.5.0/-1" is the Saturday before the last Sunday at
// 23:00, "M3.4.4/26" the Friday after the fourth Thursday at 02:00). The
// whole days move the weekday (and, past three days, the occurrence by a
// week), the remainder is the time of day. "The Saturday before the last
// Sunday" becomes "the last Saturday": the same day except in a year where
// the month ends on a Saturday, when it is a week off. Shifts of up to three
// days keep the occurrence, which holds in at least four years of seven
// (six of seven for one day, the common case).
SYSTEMTIME monthWeekDayRecord(const TransitionRule& rule) {
  const int64_t days = floorDiv(rule.time, 86400);
  const int64_t secondOfDay = rule.time - days * 86400;
  int64_t shift = ((days % 7) + 7) % 7;
  if (shift > 3) shift -= 7;
  const int64_t weeks = (days - shift) / 7;
  int64_t week = rule.week;
  if (week == 5)
    week = weeks < 0 ? 5 + weeks : 5;
  else
    week = week + weeks;
  SYSTEMTIME st{};
  st.wMonth = static_cast<uint16_t>(rule.month);
  st.wDayOfWeek = static_cast<uint16_t>((rule.weekday + shift + 7) % 7);
  st.wDay = static_cast<uint16_t>(std::clamp<int64_t>(week, 1, 5));
  st.wHour = static_cast<uint16_t>(secondOfDay / 3600);
  st.wMinute = static_cast<uint16_t>(secondOfDay / 60 % 60);
  st.wSecond = static_cast<uint16_t>(secondOfDay % 60);
  return st;
}

uint32_t toTimeZoneInformation(const PosixTimeZone& zone, int64_t utcSeconds,
                               TIME_ZONE_INFORMATION& out) {
  out = TIME_ZONE_INFORMATION{};
  int64_t year = 0, month = 0, day = 0;
  civilFromDays(floorDiv(utcSeconds + zone.standardOffset, 86400), year, month, day);

  // Without daylight time, or with daylight time all year (the way permanent
  // daylight time is written), the zone keeps one time: the record has only
  // the bias and the name of that time, and no daylight name.
  if (!zone.hasDaylight || daylightAllYear(zone, year)) {
    const bool permanent = zone.hasDaylight;
    out.Bias = -roundToMinutes(permanent ? zone.daylightOffset : zone.standardOffset);
    setName(out.StandardName, permanent ? zone.daylightName : zone.standardName);
    return TIME_ZONE_ID_UNKNOWN;
  }

  // Windows knows only daylight time ahead of standard time. A zone whose
  // rule calls the later time "standard" (Europe/Dublin: IST-1GMT0, winter
  // GMT as the "daylight" time one hour back) is given the other way round:
  // standard = the earlier time (GMT, Bias 0), daylight = the later one (IST,
  // DaylightBias -60), each change keeping its own wall-clock time, which is
  // in both conventions the time in force before the change.
  const bool reversed = zone.daylightOffset < zone.standardOffset;
  const bool posixDaylight = daylightInForce(zone, utcSeconds);
  const int32_t standardOffset = reversed ? zone.daylightOffset : zone.standardOffset;
  const int32_t daylightOffset = reversed ? zone.standardOffset : zone.daylightOffset;
  setName(out.StandardName, reversed ? zone.daylightName : zone.standardName);
  setName(out.DaylightName, reversed ? zone.standardName : zone.daylightName);
  out.DaylightDate = transitionRecord(reversed ? zone.end : zone.start, year);
  out.StandardDate = transitionRecord(reversed ? zone.start : zone.end, year);
  out.Bias = -roundToMinutes(standardOffset);
  out.StandardBias = 0;
  out.DaylightBias = -(roundToMinutes(daylightOffset) - roundToMinutes(standardOffset));
  return posixDaylight != reversed ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

}  // namespace chronalt::tz
