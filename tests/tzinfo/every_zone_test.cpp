// Every zone of the system's time zone database, this year and the next: the
// record read at moments across the year against the C library's own reading
// of the same zone (localtime_r).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scoped_seam.h"
#include "scoped_tz.h"
#include "timezone.h"
#include "winTZinfo.h"

namespace {

constexpr const char* kZoneInfo = "/usr/share/zoneinfo";

// The zones of zone1970.tab (third column) and every zone and link that the
// database's own compact source names ("Z name ...", "L target name").
std::set<std::string> zoneNames() {
  std::set<std::string> names;
  std::ifstream table(std::string(kZoneInfo) + "/zone1970.tab");
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string country, coordinates, name;
    std::getline(fields, country, '\t');
    std::getline(fields, coordinates, '\t');
    std::getline(fields, name, '\t');
    names.insert(name);
  }
  std::ifstream source(std::string(kZoneInfo) + "/tzdata.zi");
  for (std::string line; std::getline(source, line);) {
    std::istringstream fields(line);
    std::string kind, first, second;
    fields >> kind >> first >> second;
    if (kind == "Z") names.insert(first);
    if (kind == "L") names.insert(second);
  }
  return names;
}

struct LibcChange {
  time_t at;
  long before, after;  // offsets in seconds
};

long offsetAt(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

std::string nameAt(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  return local.tm_zone;
}

int localYearAt(time_t t, long offset) {
  const time_t local = t + offset;
  tm fields{};
  gmtime_r(&local, &fields);
  return fields.tm_year + 1900;
}

time_t utcNewYear(int year) {
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mday = 1;
  return timegm(&fields);
}

// 00:00 on 1 January of the year on the zone's clock, as a UTC moment.
time_t localNewYear(int year) { return utcNewYear(year) - offsetAt(utcNewYear(year)); }

// The wall-clock time of a moment on a clock at the given offset.
TDateTime wallClock(time_t t, long offset) {
  const time_t local = t + offset;
  tm f{};
  gmtime_r(&local, &f);
  return EncodeDate(static_cast<uint16_t>(f.tm_year + 1900), static_cast<uint16_t>(f.tm_mon + 1),
                    static_cast<uint16_t>(f.tm_mday)) +
         EncodeTime(static_cast<uint16_t>(f.tm_hour), static_cast<uint16_t>(f.tm_min),
                    static_cast<uint16_t>(f.tm_sec), 0);
}

// The moments the C library changes the offset whose wall-clock time before
// the change falls in the year: a scan in steps of three hours, each change
// found to the second.
std::vector<LibcChange> libcChangesOf(int year) {
  constexpr time_t kStep = 3 * 3600;
  std::vector<LibcChange> changes;
  const time_t end = utcNewYear(year + 1) + 2 * 86400;
  time_t t = utcNewYear(year) - 2 * 86400;
  long offset = offsetAt(t);
  while (t < end) {
    const time_t next = t + kStep;
    if (offsetAt(next) == offset) {
      t = next;
      continue;
    }
    time_t low = t, high = next;  // offset(low) == offset, offset(high) differs
    while (high - low > 1) {
      const time_t mid = low + (high - low) / 2;
      (offsetAt(mid) == offset ? low : high) = mid;
    }
    const long after = offsetAt(high);
    if (localYearAt(high, offset) == year) changes.push_back({high, offset, after});
    t = high;
    offset = after;
  }
  return changes;
}

// The moments to read the record at: the year's first and last minutes, each
// side of every change, and the middle of every stretch between changes.
std::vector<time_t> momentsOf(int year, const std::vector<LibcChange>& changes) {
  std::vector<time_t> moments;
  const time_t first = localNewYear(year) + 60;
  const time_t last = localNewYear(year + 1) - 60;
  time_t from = first;
  for (const auto& c : changes) {
    moments.insert(moments.end(), {from + (c.at - from) / 2, c.at - 1, c.at});
    from = c.at;
  }
  moments.insert(moments.end(), {first, from + (last - from) / 2, last});
  std::erase_if(moments, [&](time_t t) { return localYearAt(t, offsetAt(t)) != year; });
  return moments;
}

TDateTime decodeYearNow = 0;

// A record's change date as the page decodes it in the year.
TDateTime decodedIn(int year, const SYSTEMTIME& rule) {
  decodeYearNow = EncodeDate(static_cast<uint16_t>(year), 7, 1);
  const chronalt::test::ScopedSeam now(chronalt::rtl::setNowSource, [] { return decodeYearNow; });
  return DecodeTransitionDate(rule);
}

std::string nameOf(const char16_t (&field)[32]) {
  std::string name;
  for (size_t i = 0; i < 32 && field[i] != 0; ++i) name += static_cast<char>(field[i]);
  return name;
}

// What is wrong with the record's change date into the time at offset `into`
// from `from`, or "" when it is one of the C library's changes of the year in
// that direction (or, with none, 1 January 00:00 of a year that begins there).
std::string dateFault(int year, const SYSTEMTIME& rule, long from, long into,
                      const std::vector<LibcChange>& changes) {
  const TDateTime date = decodedIn(year, rule);
  std::vector<TDateTime> expected;
  for (const auto& c : changes)
    if (c.before == from && c.after == into) expected.push_back(wallClock(c.at, c.before));
  if (expected.empty() && offsetAt(localNewYear(year)) == into)
    expected.push_back(EncodeDate(static_cast<uint16_t>(year), 1, 1));
  if (std::find(expected.begin(), expected.end(), date) != expected.end()) return "";
  std::string text =
      "change into " + std::to_string(into) + " s at " + DateTimeToStr(date) + ", the C library's:";
  for (TDateTime e : expected) text += " " + DateTimeToStr(e);
  return text;
}

// Everything that the record read at moment t gets wrong, "" when nothing.
std::string recordFault(const chronalt::tz::TimeZoneData& zone, int year, time_t t,
                        const std::vector<LibcChange>& changes) {
  TIME_ZONE_INFORMATION info{};
  const uint32_t code = chronalt::tz::toTimeZoneInformation(zone, t, info);
  const long offset = offsetAt(t);
  const int32_t modeBias = code == TIME_ZONE_ID_DAYLIGHT ? info.DaylightBias : info.StandardBias;
  std::ostringstream fault;
  if (-(info.Bias + modeBias) * 60L != offset)
    fault << "offset " << -(info.Bias + modeBias) * 60L << " s, the C library's " << offset
          << " s; ";
  const std::string name =
      nameOf(code == TIME_ZONE_ID_DAYLIGHT ? info.DaylightName : info.StandardName);
  if (name != nameAt(t)) fault << "name " << name << ", the C library's " << nameAt(t) << "; ";
  if (changes.empty()) {
    if (code != TIME_ZONE_ID_UNKNOWN) fault << "code " << code << " in a year without changes; ";
    return fault.str();
  }
  std::set<long> offsets{changes.front().before};
  for (const auto& c : changes) offsets.insert(c.after);
  if (offsets.size() != 2) fault << offsets.size() << " offsets in the year; ";
  const long low = *offsets.begin(), high = *offsets.rbegin();
  const uint32_t expectedCode = offset == high ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
  if (code != expectedCode) fault << "code " << code << ", expected " << expectedCode << "; ";
  for (const auto& problem : {dateFault(year, info.DaylightDate, low, high, changes),
                              dateFault(year, info.StandardDate, high, low, changes)})
    if (!problem.empty()) fault << problem << "; ";
  return fault.str();
}

TEST(EveryZone, RecordAgreesWithTheCLibraryThisYearAndNext) {
  const auto names = zoneNames();
  ASSERT_TRUE(names.count("Europe/Berlin")) << "no zone list under " << kZoneInfo;
  const time_t now = time(nullptr);
  tm today{};
  gmtime_r(&now, &today);
  const int thisYear = today.tm_year + 1900;
  for (const auto& name : names) {
    ScopedTz tz(name.c_str());
    const auto zone = chronalt::tz::processTimeZone();
    if (!zone) {
      ADD_FAILURE() << name << ": cannot be read";
      continue;
    }
    for (int year : {thisYear, thisYear + 1}) {
      const auto changes = libcChangesOf(year);
      for (const time_t t : momentsOf(year, changes)) {
        const std::string fault = recordFault(*zone, year, t, changes);
        if (fault.empty()) continue;
        ADD_FAILURE() << name << " at " << t << " (" << year << "): " << fault;
        break;
      }
    }
  }
  std::printf("walked %zu zones, %d and %d\n", names.size(), thisYear, thisYear + 1);
}

}  // namespace
