#include "platform/win/timezone.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/civildays.h"
#include "platform/win/posixtz.h"
#include "platform/win/tzif.h"
#include "platform/win/wintime.h"
#include "tests/support/scoped_seam.h"
#include "tests/support/scoped_tz.h"
#include "tests/support/temp_folder.h"

namespace {

using chronalt::tz::parsePosixTimeZone;
using chronalt::tz::readTzif;
using chronalt::tz::timeTypeAt;
using chronalt::tz::toTimeZoneInformation;
using chronalt::tz::zoneFromRule;

// A change date as text: "M<month>.<occurrence>.<weekday> hh:mm:ss" for a
// day-in-month rule, "YYYY-MM-DD/<weekday> hh:mm:ss" for an absolute one,
// "-" for no change (every field zero).
std::string dateText(const SYSTEMTIME& st) {
  static constexpr SYSTEMTIME kNone{};
  if (std::memcmp(&st, &kNone, sizeof st) == 0) return "-";
  char text[64];
  if (st.wYear != 0)
    std::snprintf(text, sizeof text, "%04u-%02u-%02u/%u %02u:%02u:%02u", st.wYear, st.wMonth,
                  st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond);
  else
    std::snprintf(text, sizeof text, "M%u.%u.%u %02u:%02u:%02u", st.wMonth, st.wDay, st.wDayOfWeek,
                  st.wHour, st.wMinute, st.wSecond);
  std::string out = text;
  if (st.wMilliseconds != 0) out += "." + std::to_string(st.wMilliseconds);
  return out;
}

std::u16string nameOf(const char16_t (&field)[32]) {
  size_t n = 0;
  while (n < 32 && field[n] != 0) ++n;
  return std::u16string(field, n);
}

// The record and its result code as one line: "daylight 300/0/-60 EST/EDT
// std M11.1.0 02:00:00 dl M3.2.0 02:00:00" (code, Bias, StandardBias,
// DaylightBias, the names, the standard date, the daylight date).
std::string describe(uint32_t code, const TIME_ZONE_INFORMATION& info) {
  const char* const codes[] = {"unknown", "standard", "daylight"};
  std::string out = code < 3 ? codes[code] : std::to_string(code);
  out += " " + std::to_string(info.Bias) + "/" + std::to_string(info.StandardBias) + "/" +
         std::to_string(info.DaylightBias) + " ";
  for (char16_t c : nameOf(info.StandardName)) out += static_cast<char>(c);
  out += "/";
  for (char16_t c : nameOf(info.DaylightName)) out += static_cast<char>(c);
  return out + " std " + dateText(info.StandardDate) + " dl " + dateText(info.DaylightDate);
}

// A UTC moment at noon of a day.
time_t noonUtc(int year, int month, int day) {
  return static_cast<time_t>(chronalt::rtl::daysFromCivil(year, month, day) * 86400 + 12 * 3600);
}

struct ZoneCase {
  const char* tz;
  time_t moment;
  const char* record;  // as describe() writes it
};

// The zones as the system's time zone data (tzdata 2025) has them, read at
// chosen moments: where the zone's rule makes the year's change, its
// day-in-month form; otherwise the change's date in that year.
const ZoneCase kZones[] = {
    {"America/New_York", noonUtc(2026, 7, 1),
     "daylight 300/0/-60 EST/EDT std M11.1.0 02:00:00 dl M3.2.0 02:00:00"},
    {"Europe/Berlin", noonUtc(2026, 1, 15),
     "standard -60/0/-60 CET/CEST std M10.5.0 03:00:00 dl M3.5.0 02:00:00"},
    {":Europe/Berlin", noonUtc(2026, 1, 15),
     "standard -60/0/-60 CET/CEST std M10.5.0 03:00:00 dl M3.5.0 02:00:00"},
    // IST-1GMT0,M10.5.0,M3.5.0/1: given the Windows way round, GMT standard.
    {"Europe/Dublin", noonUtc(2026, 1, 15),
     "standard 0/0/-60 GMT/IST std M10.5.0 02:00:00 dl M3.5.0 01:00:00"},
    {"Australia/Sydney", noonUtc(2026, 1, 15),
     "daylight -600/0/-60 AEST/AEDT std M4.1.0 03:00:00 dl M10.1.0 02:00:00"},
    {"Asia/Kolkata", noonUtc(2026, 7, 1), "unknown -330/0/0 IST/ std - dl -"},
    {"Pacific/Chatham", noonUtc(2026, 7, 1),
     "standard -765/0/-60 +1245/+1345 std M4.1.0 03:45:00 dl M9.5.0 02:45:00"},
    // Half an hour of daylight saving, and two hours.
    {"Australia/Lord_Howe", noonUtc(2026, 7, 1),
     "standard -630/0/-30 +1030/+11 std M4.1.0 02:00:00 dl M10.1.0 02:00:00"},
    {"Antarctica/Troll", noonUtc(2026, 7, 1),
     "daylight 0/0/-120 +00/+02 std M10.5.0 03:00:00 dl M3.5.0 01:00:00"},
    // M3.5.0/-1, the Saturday before the last Sunday at 23:00: in 2029 not
    // the last Saturday (the 31st) but the 24th.
    {"America/Nuuk", noonUtc(2030, 7, 1),
     "daylight 120/0/-60 -02/-01 std M10.5.0 00:00:00 dl 2030-03-30/6 23:00:00"},
    {"America/Godthab", noonUtc(2029, 7, 1),
     "daylight 120/0/-60 -02/-01 std M10.5.0 00:00:00 dl 2029-03-24/6 23:00:00"},
    // M3.4.4/26, the Friday after the fourth Thursday: 29 March 2030.
    {"Asia/Jerusalem", noonUtc(2030, 7, 1),
     "daylight -120/0/-60 IST/IDT std M10.5.0 02:00:00 dl 2030-03-29/5 02:00:00"},
    // M9.1.6/24 and M4.1.6/24, the day after the first Saturday: in 2030 the
    // 8th of September, a week after the first Sunday.
    {"America/Santiago", noonUtc(2030, 7, 1),
     "standard 240/0/-60 -04/-03 std 2030-04-07/0 00:00:00 dl 2030-09-08/0 00:00:00"},
    // M10.5.4/24, the day after the last Thursday: 1 November 2030.
    {"Africa/Cairo", noonUtc(2030, 7, 1),
     "daylight -120/0/-60 EET/EEST std 2030-11-01/5 00:00:00 dl M4.5.5 00:00:00"},
    // The footer says +01 all year; the table has +00 around Ramadan.
    {"Africa/Casablanca", noonUtc(2026, 3, 1),
     "standard 0/0/-60 +00/+01 std 2026-02-15/0 03:00:00 dl 2026-03-22/0 02:00:00"},
    {"Africa/Casablanca", noonUtc(2026, 6, 1),
     "daylight 0/0/-60 +00/+01 std 2026-02-15/0 03:00:00 dl 2026-03-22/0 02:00:00"},
    // One change in the year: the other date is 1 January 00:00, the year
    // beginning in the time the change leaves.
    {"Europe/Moscow", noonUtc(2011, 6, 1),
     "daylight -180/0/-60 MSK/MSK std 2011-01-01/6 00:00:00 dl 2011-03-27/0 02:00:00"},
    {"Europe/Moscow", noonUtc(2014, 6, 1),
     "daylight -180/0/-60 MSK/MSK std 2014-10-26/0 02:00:00 dl 2014-01-01/3 00:00:00"},
    // More than the record holds: three changes (the nearest of each kind),
    // three offsets (BST, double summer time, GMT: the two either side of the
    // nearest change).
    {"Africa/Casablanca", noonUtc(2029, 12, 20),
     "daylight 0/0/-60 +00/+01 std 2029-12-30/0 03:00:00 dl 2029-02-18/0 02:00:00"},
    {"Europe/London", noonUtc(1945, 8, 1),
     "standard -60/0/-60 BST/BDST std 1945-07-15/0 03:00:00 dl 1945-04-02/1 02:00:00"},
    {"Asia/Tokyo", noonUtc(2026, 7, 1), "unknown -540/0/0 JST/ std - dl -"},
    {"Etc/UTC", noonUtc(2026, 7, 1), "unknown 0/0/0 UTC/ std - dl -"},
};

TEST(TimeZoneRecord, RealZonesAtChosenMoments) {
  for (const auto& c : kZones) {
    SCOPED_TRACE(testing::Message() << c.tz << " at " << c.moment);
    ScopedTz tz(c.tz);
    const auto zone = chronalt::tz::processTimeZone();
    ASSERT_TRUE(zone);
    TIME_ZONE_INFORMATION info;
    std::memset(&info, 0xAB, sizeof info);
    const uint32_t code = toTimeZoneInformation(*zone, c.moment, info);
    EXPECT_EQ(describe(code, info), c.record);
  }
}

TEST(GetTimeZoneInformation, GivesTheRecordOfTheProcessZoneNow) {
  for (const char* name : {"America/New_York", "Africa/Casablanca", "Asia/Jerusalem", "UTC0"}) {
    SCOPED_TRACE(name);
    ScopedTz tz(name);
    TIME_ZONE_INFORMATION now;
    std::memset(&now, 0xAB, sizeof now);
    const uint32_t code = GetTimeZoneInformation(&now);
    TIME_ZONE_INFORMATION expected{};
    EXPECT_EQ(code,
              toTimeZoneInformation(*chronalt::tz::processTimeZone(), time(nullptr), expected));
    EXPECT_EQ(std::memcmp(&now, &expected, sizeof now), 0);
  }
}

// The record and its result code, taken at many moments of two years, must
// give the same UTC offset as the C library's own reading of the zone.
TEST(GetTimeZoneInformation, ResultCodeAgreesWithTheSystemAllYear) {
  const time_t from = 1767225600;  // 2026-01-01 00:00 UTC
  std::set<std::string> names;
  for (const auto& c : kZones) names.insert(c.tz);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    ScopedTz tz(name.c_str());
    const auto zone = chronalt::tz::processTimeZone();
    ASSERT_TRUE(zone);
    int mismatches = 0;
    for (time_t t = from; t < from + 2 * 366 * 86400 && mismatches < 3; t += 900) {
      TIME_ZONE_INFORMATION info{};
      const uint32_t code = toTimeZoneInformation(*zone, t, info);
      const int32_t biasNow = info.Bias + (code == TIME_ZONE_ID_DAYLIGHT ? info.DaylightBias : 0);
      tm local{};
      localtime_r(&t, &local);
      if (-biasNow * 60 != local.tm_gmtoff) {
        ADD_FAILURE() << "at " << t << ": code " << code << " gives " << -biasNow * 60
                      << " s, the system " << local.tm_gmtoff << " s";
        ++mismatches;
      }
    }
  }
}

struct RawCase {
  const char* rule;
  const char* recordInJanuary;  // as describe() writes it
  uint32_t codeInJuly;
};

// Raw rules, read at fixed moments of 2024 (a leap year).
TEST(PosixRule, MapsToTheWindowsRecord) {
  const time_t january = noonUtc(2024, 1, 15);
  const time_t july = noonUtc(2024, 7, 15);
  const RawCase cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0",
       "standard 300/0/-60 EST/EDT std M11.1.0 02:00:00 dl M3.2.0 02:00:00", TIME_ZONE_ID_DAYLIGHT},
      // Without a rule: the United States' rule and a daylight time one hour on.
      {"ABC5DEF", "standard 300/0/-60 ABC/DEF std M11.1.0 02:00:00 dl M3.2.0 02:00:00",
       TIME_ZONE_ID_DAYLIGHT},
      {"<+0530>-5:30", "unknown -330/0/0 +0530/ std - dl -", TIME_ZONE_ID_UNKNOWN},
      {"IST-1GMT0,M10.5.0,M3.5.0/1",
       "standard 0/0/-60 GMT/IST std M10.5.0 02:00:00 dl M3.5.0 01:00:00", TIME_ZONE_ID_DAYLIGHT},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3",
       "daylight -600/0/-60 AEST/AEDT std M4.1.0 03:00:00 dl M10.1.0 02:00:00",
       TIME_ZONE_ID_STANDARD},
      {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
       "daylight -765/0/-60 +1245/+1345 std M4.1.0 03:45:00 dl M9.5.0 02:45:00",
       TIME_ZONE_ID_STANDARD},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
       "standard 120/0/-60 -02/-01 std M10.5.0 00:00:00 dl 2024-03-30/6 23:00:00",
       TIME_ZONE_ID_DAYLIGHT},
      // Fourth Thursday + 50 h: the Saturday after it at 02:00, in 2024.
      {"EET-2EEST,M3.4.4/50,M10.4.4/50",
       "standard -120/0/-60 EET/EEST std 2024-10-26/6 02:00:00 dl 2024-03-30/6 02:00:00",
       TIME_ZONE_ID_DAYLIGHT},
      // A daylight offset given explicitly, half an hour on.
      {"LHST-10:30LHDT-11,M10.1.0,M4.1.0",
       "daylight -630/0/-30 LHST/LHDT std M4.1.0 02:00:00 dl M10.1.0 02:00:00",
       TIME_ZONE_ID_STANDARD},
      // Day-of-year rules: the dates of the year read (2024), as absolute rules.
      // J60 never counts 29 February (1 March); 59 counts it (29 February).
      {"XXX3YYY,J60/2,J300/1:30",
       "standard 180/0/-60 XXX/YYY std 2024-10-27/0 01:30:00 dl 2024-03-01/5 02:00:00",
       TIME_ZONE_ID_DAYLIGHT},
      {"XXX3YYY,59/25,300",
       "standard 180/0/-60 XXX/YYY std 2024-10-27/0 02:00:00 dl 2024-03-01/5 01:00:00",
       TIME_ZONE_ID_DAYLIGHT},
      // Daylight time all year: one time, the daylight one.
      {"EST5EDT,0/0,J365/25", "unknown 240/0/0 EDT/ std - dl -", TIME_ZONE_ID_UNKNOWN},
      {"UTC0", "unknown 0/0/0 UTC/ std - dl -", TIME_ZONE_ID_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto rule = parsePosixTimeZone(c.rule);
    ASSERT_TRUE(rule);
    const auto zone = zoneFromRule(*rule);
    TIME_ZONE_INFORMATION info{};
    const uint32_t code = toTimeZoneInformation(zone, january, info);
    EXPECT_EQ(describe(code, info), c.recordInJanuary);
    EXPECT_EQ(toTimeZoneInformation(zone, july, info), c.codeInJuly);
  }
}

// (Not permanent daylight time: the C library takes standard time for the
// first hours of each UTC year there.)
TEST(PosixRule, ReadThroughTzAgreesWithTheSystem) {
  const char* rules[] = {
      "EST5EDT,M3.2.0,M11.1.0",          "IST-1GMT0,M10.5.0,M3.5.0/1",
      "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "XXX3YYY,59/25,300",
      "XXX3YYY,J60/2,J300/1:30",         "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45"};
  const time_t from = 1767225600;  // 2026
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    ScopedTz tz(rule);
    TIME_ZONE_INFORMATION info{};
    ASSERT_NE(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
    const auto zone = chronalt::tz::processTimeZone();
    ASSERT_TRUE(zone);
    for (time_t t = from; t < from + 366 * 86400; t += 1800) {
      const uint32_t code = toTimeZoneInformation(*zone, t, info);
      tm local{};
      localtime_r(&t, &local);
      ASSERT_EQ(-(info.Bias + (code == TIME_ZONE_ID_DAYLIGHT ? info.DaylightBias : 0)) * 60,
                local.tm_gmtoff)
          << "at " << t;
    }
  }
}

// A rule without a Windows form (a time outside the day, a day of the year)
// gives the date of its change in the year read, exactly.
TEST(PosixRule, ChangeDatesAreExactInTheYearRead) {
  struct Case {
    const char* start;
    int year;
    const char* daylightDate;
  };
  const Case cases[] = {
      {"M3.5.0/-1", 2029, "2029-03-24/6 23:00:00"},  // not the last Saturday, the 31st
      {"M3.5.0/-1", 2030, "2030-03-30/6 23:00:00"},
      {"M3.4.4/26", 2030, "2030-03-29/5 02:00:00"},   // not the fourth Friday, the 22nd
      {"M9.1.6/24", 2030, "2030-09-08/0 00:00:00"},   // not the first Sunday, the 1st
      {"M3.1.0/-49", 2030, "2030-02-28/4 23:00:00"},  // back into February
      {"M3.5.3/167", 2030, "2030-04-02/2 23:00:00"},  // on into April
      // Next year's change, 167 hours before the first Sunday of January.
      {"M1.1.0/-167", 2030, "2030-12-29/0 01:00:00"},
      {"J60", 2028, "2028-03-01/3 02:00:00"},  // 29 February never counts
      {"59", 2028, "2028-02-29/2 02:00:00"},   // zero-based, 29 February counts
      {"59", 2030, "2030-03-01/5 02:00:00"},
      {"M3.2.0/23:59:59", 2030, "M3.2.0 23:59:59"},  // within the day: the rule itself
  };
  for (const auto& c : cases) {
    const std::string text = std::string("XST-1XDT,") + c.start + ",M10.5.0/3";
    SCOPED_TRACE(text + " in " + std::to_string(c.year));
    const auto rule = parsePosixTimeZone(text);
    ASSERT_TRUE(rule);
    TIME_ZONE_INFORMATION info{};
    toTimeZoneInformation(zoneFromRule(*rule), noonUtc(c.year, 7, 1), info);
    EXPECT_EQ(dateText(info.DaylightDate), c.daylightDate);
    EXPECT_EQ(dateText(info.StandardDate), "M10.5.0 03:00:00");
  }
}

TEST(PosixRule, RejectsWhatIsNotAWholeRule) {
  const char* bad[] = {"",
                       "EST",
                       "AB5",
                       "EST25",
                       "EST5:60",
                       "EST5EDT,M13.1.0,M11.1.0",
                       "EST5EDT,M3.6.0,M11.1.0",
                       "EST5EDT,M3.2.7,M11.1.0",
                       "EST5EDT,M3.2.0",
                       "EST5EDT,M3.2.0,M11.1.0,",
                       "EST5EDT,M3.2.0/168,M11.1.0",
                       "EST5EDT,J0,J365",
                       "EST5EDT,366,1",
                       "<+05>-5<",
                       "<+0>-5",
                       "<+05-5",
                       "EST5 ",
                       "EST5EDT4x",
                       "EST0000005",
                       "Europe/Nonexistent"};
  for (const char* rule : bad) EXPECT_FALSE(parsePosixTimeZone(rule)) << rule;
}

bool soundRule(const SYSTEMTIME& st) {
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) return false;
  if (st.wYear != 0) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 && st.wDay <= kDays[st.wMonth - 1];
  }
  if (st.wMonth == 0) return st.wDay == 0 && st.wDayOfWeek == 0 && st.wHour == 0;
  return st.wMonth <= 12 && st.wDayOfWeek <= 6 && st.wDay >= 1 && st.wDay <= 5;
}

// Rules made up at random, valid or not: whatever parses gives a record whose
// every field Windows could hold, and daylight never behind standard time.
TEST(PosixRule, AnyRuleGivesASoundRecordOrNone) {
  std::mt19937 random(868);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto offset = [&](int maxHours) {
    std::string out = pick(3) == 0 ? "-" : (pick(2) ? "+" : "");
    out += std::to_string(pick(maxHours + 2));
    if (pick(2)) out += ":" + std::to_string(pick(61));
    if (pick(4) == 0) out += ":" + std::to_string(pick(61));
    return out;
  };
  auto date = [&]() {
    switch (pick(3)) {
      case 0:
        return "J" + std::to_string(pick(367));
      case 1:
        return std::to_string(pick(367));
      default:
        return "M" + std::to_string(pick(14)) + "." + std::to_string(pick(7)) + "." +
               std::to_string(pick(8));
    }
  };
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string rule = pick(2) ? "<+0" + std::to_string(pick(99)) + ">" : "ABC";
    rule += offset(24);
    if (pick(5)) {
      rule += pick(2) ? "<-1x>" : "XYZ";
      if (pick(2)) rule += offset(24);
      if (pick(5)) {
        rule += "," + date();
        if (pick(2)) rule += "/" + offset(167);
        rule += "," + date();
        if (pick(2)) rule += "/" + offset(167);
      }
    }
    const auto parsedRule = parsePosixTimeZone(rule);
    if (!parsedRule) continue;
    ++parsed;
    const time_t moment = 946684800 + static_cast<time_t>(random() % 2000000000u);
    TIME_ZONE_INFORMATION info{};
    const uint32_t code = toTimeZoneInformation(zoneFromRule(*parsedRule), moment, info);
    SCOPED_TRACE(rule);
    ASSERT_TRUE(soundRule(info.StandardDate)) << dateText(info.StandardDate);
    ASSERT_TRUE(soundRule(info.DaylightDate)) << dateText(info.DaylightDate);
    ASSERT_LE(info.DaylightBias, 0);
    ASSERT_EQ(info.StandardBias, 0);
    ASSERT_LE(std::abs(info.Bias), 25 * 60);
    ASSERT_TRUE(code == TIME_ZONE_ID_UNKNOWN || code == TIME_ZONE_ID_STANDARD ||
                code == TIME_ZONE_ID_DAYLIGHT);
    ASSERT_EQ(code == TIME_ZONE_ID_UNKNOWN, info.DaylightDate.wMonth == 0);
  }
  EXPECT_GT(parsed, 2000);
}

TEST(GetTimeZoneInformation, FailsOnAZoneThatCannotBeReadAndLeavesTheRecord) {
  const char* bad[] = {"Europe/Nonexistent",  ":Europe/Nonexistent", "EST5EDT,M13.1.0,M11.1.0",
                       "../../../etc/passwd", ":/etc/hostname",      ":EST5EDT,M3.2.0,M11.1.0"};
  for (const char* value : bad) {
    SCOPED_TRACE(value);
    ScopedTz tz(value);
    TIME_ZONE_INFORMATION info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
    for (size_t i = 0; i < sizeof info; ++i)
      ASSERT_EQ(reinterpret_cast<unsigned char*>(&info)[i], 0x5A) << "byte " << i;
  }
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST(GetTimeZoneInformation, EmptyTzIsUtc) {
  ScopedTz tz("");
  TIME_ZONE_INFORMATION info{};
  EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(info.Bias, 0);
  EXPECT_EQ(nameOf(info.StandardName), u"UTC");
}

TEST(GetTimeZoneInformation, CutsLongNamesTo32Units) {
  ScopedTz tz("<ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789>-1<abcdefghijklmnopqrstuvwxyz012345>-2");
  TIME_ZONE_INFORMATION info{};
  ASSERT_NE(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
  // Both fill all 32 units; there is no room for a NUL.
  EXPECT_EQ(std::u16string(info.StandardName, 32), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(std::u16string(info.DaylightName, 32), u"abcdefghijklmnopqrstuvwxyz012345");
}

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LocalTimeFile : public testing::Test {
 protected:
  // Each test names the zone file it reads; the next finds the system's.
  chronalt::test::ScopedSeam path_{chronalt::tz::setLocalTimePath, std::string()};
  std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  TempFolder temp_{"chronalt-localtime"};
  const std::string dir_ = temp_.path();
  ScopedTz noTz_{nullptr};
};

TEST_F(LocalTimeFile, IsReadWhenTzIsNotSet) {
  chronalt::tz::setLocalTimePath(
      write("localtime", fileBytes("/usr/share/zoneinfo/Europe/Berlin")));
  TIME_ZONE_INFORMATION fromFile{}, byName{};
  const uint32_t code = GetTimeZoneInformation(&fromFile);
  EXPECT_NE(code, TIME_ZONE_ID_INVALID);
  ScopedTz berlin("Europe/Berlin");
  EXPECT_EQ(describe(code, fromFile), describe(GetTimeZoneInformation(&byName), byName));
}

TEST_F(LocalTimeFile, MissingMeansUtcAndDamagedFails) {
  chronalt::tz::setLocalTimePath(dir_ + "/none");
  TIME_ZONE_INFORMATION info{};
  EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(nameOf(info.StandardName), u"UTC");

  auto bytes = fileBytes("/usr/share/zoneinfo/Europe/Berlin");
  bytes.resize(bytes.size() / 2);
  chronalt::tz::setLocalTimePath(write("half", bytes));
  EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);

  chronalt::tz::setLocalTimePath(dir_);  // a folder, not a file
  EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
}

struct TypeRow {
  int32_t offset;
  int isDaylight, nameAt;
};
struct TransitionRow {
  int64_t at;
  int type;
};

// A zone file of the given version ('\0' for 1) with the same table in each
// data block (32-bit and 64-bit moments) and, from version 2 on, the footer.
std::vector<unsigned char> tzifFile(char version, const std::vector<TransitionRow>& transitions,
                                    const std::vector<TypeRow>& types, const std::string& chars,
                                    const std::string& footer = "") {
  std::vector<unsigned char> out;
  auto be = [&](uint64_t v, int bytes) {
    for (int s = (bytes - 1) * 8; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
  };
  auto block = [&](int timeSize) {
    out.insert(out.end(), {'T', 'Z', 'i', 'f', static_cast<unsigned char>(version)});
    out.insert(out.end(), 15, 0);
    for (size_t v :
         {size_t{0}, size_t{0}, size_t{0}, transitions.size(), types.size(), chars.size()})
      be(v, 4);
    for (const auto& t : transitions) be(static_cast<uint64_t>(t.at), timeSize);
    for (const auto& t : transitions) out.push_back(static_cast<unsigned char>(t.type));
    for (const auto& t : types) {
      be(static_cast<uint32_t>(t.offset), 4);
      out.push_back(static_cast<unsigned char>(t.isDaylight));
      out.push_back(static_cast<unsigned char>(t.nameAt));
    }
    out.insert(out.end(), chars.begin(), chars.end());
  };
  block(4);
  if (version != '\0') {
    block(8);
    out.push_back('\n');
    out.insert(out.end(), footer.begin(), footer.end());
    out.push_back('\n');
  }
  return out;
}

TEST(Tzif, WithoutAFooterTheLastTimeTypeHolds) {
  const std::string chars{"LMT\0XST\0", 8};
  for (char version : {'\0', '2', '3'}) {
    SCOPED_TRACE(int(version));
    const auto zone =
        readTzif(tzifFile(version, {{1000000, 1}}, {{-17762, 0, 0}, {-18000, 0, 4}}, chars));
    ASSERT_TRUE(zone);
    EXPECT_FALSE(zone->rule);
    EXPECT_EQ(timeTypeAt(*zone, 999999).name, "LMT");
    const auto later = timeTypeAt(*zone, 2000000000);
    EXPECT_EQ(later.name, "XST");
    EXPECT_EQ(later.offset, -18000);
    EXPECT_FALSE(later.isDaylight);
  }
}

// The table governs up to its last transition, the footer's rule from there
// on, even within one year: here daylight time begins on 1 May 2030 by the
// table (not on the rule's last Sunday of March) and ends by the rule.
TEST(Tzif, TableUntilItsEndThenTheFootersRule) {
  const time_t may2030 = noonUtc(2030, 5, 1) - 12 * 3600;
  const auto zone = readTzif(tzifFile('2', {{may2030, 1}}, {{3600, 0, 0}, {7200, 1, 4}},
                                      {"XST\0XDT\0", 8}, "XST-1XDT,M3.5.0,M10.5.0/3"));
  ASSERT_TRUE(zone);
  EXPECT_EQ(timeTypeAt(*zone, noonUtc(2030, 4, 15)).name, "XST");
  EXPECT_EQ(timeTypeAt(*zone, noonUtc(2030, 7, 1)).name, "XDT");
  TIME_ZONE_INFORMATION info{};
  uint32_t code = toTimeZoneInformation(*zone, noonUtc(2030, 7, 1), info);
  EXPECT_EQ(describe(code, info),
            "daylight -60/0/-60 XST/XDT std M10.5.0 03:00:00 dl 2030-05-01/3 01:00:00");
  code = toTimeZoneInformation(*zone, noonUtc(2031, 7, 1), info);
  EXPECT_EQ(describe(code, info),
            "daylight -60/0/-60 XST/XDT std M10.5.0 03:00:00 dl M3.5.0 02:00:00");
}

TEST(Tzif, RejectsInconsistentFiles) {
  const std::string chars{"XST\0", 4};
  const std::vector<TypeRow> oneType{{3600, 0, 0}};
  EXPECT_FALSE(readTzif(tzifFile('\0', {}, {{3600, 0, 4}}, chars)));        // name index out
  EXPECT_FALSE(readTzif(tzifFile('\0', {}, oneType, "XSTX")));              // no NUL
  EXPECT_FALSE(readTzif(tzifFile('\0', {}, {}, chars)));                    // no type
  EXPECT_FALSE(readTzif(tzifFile('\0', {}, {{3600, 2, 0}}, chars)));        // daylight flag 2
  EXPECT_FALSE(readTzif(tzifFile('\0', {}, {{93600, 0, 0}}, chars)));       // offset of 26 h
  EXPECT_FALSE(readTzif(tzifFile('\0', {{5, 1}}, oneType, chars)));         // type index out
  EXPECT_FALSE(readTzif(tzifFile('2', {{9, 0}, {5, 0}}, oneType, chars)));  // moments descend
  EXPECT_FALSE(readTzif(tzifFile('2', {{5, 0}, {5, 0}}, oneType, chars)));  // a moment twice
  EXPECT_FALSE(readTzif(tzifFile('2', {}, oneType, chars, "garbage")));     // bad footer
  EXPECT_FALSE(readTzif(tzifFile('2', {}, oneType, chars, "A\nB")));        // two lines
  auto noNewline = tzifFile('2', {}, oneType, chars, "XST-1");
  noNewline.pop_back();
  EXPECT_FALSE(readTzif(noNewline));
  auto badMagic = tzifFile('\0', {}, oneType, chars);
  badMagic[0] = 'X';
  EXPECT_FALSE(readTzif(badMagic));
  // Counts far beyond the file.
  auto huge = tzifFile('2', {}, oneType, chars, "XST-1");
  for (int i = 32; i < 44; ++i) huge[static_cast<size_t>(i)] = 0xFF;
  EXPECT_FALSE(readTzif(huge));
  // The limits themselves are sound.
  EXPECT_TRUE(readTzif(tzifFile('2', {}, {{93599, 1, 0}, {-89999, 0, 0}}, chars, "")));
}

// Any truncation or corruption of a real file reads as a zone or as nothing,
// never outside the bytes (the sanitizer build checks the "never").
TEST(Tzif, SurvivesDamagedBytes) {
  const auto real = fileBytes("/usr/share/zoneinfo/America/New_York");
  ASSERT_GT(real.size(), 100u);
  ASSERT_TRUE(readTzif(real));
  for (size_t n = 0; n < real.size(); ++n) {
    const std::vector<unsigned char> cut(real.begin(), real.begin() + static_cast<long>(n));
    EXPECT_FALSE(readTzif(cut)) << "cut at " << n;
  }
  std::mt19937 random(20240229);
  for (int i = 0; i < 3000; ++i) {
    auto bytes = real;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // Mostly the headers and the footer, where damage changes the most.
      const size_t at = random() % 2 ? random() % 60 : random() % bytes.size();
      bytes[at] = static_cast<unsigned char>(random());
    }
    (void)readTzif(bytes);
  }
}

}  // namespace
