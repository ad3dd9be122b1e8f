#include "timezone.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "posixtz.h"
#include "scoped_tz.h"
#include "temp_folder.h"
#include "tzif.h"
#include "wintime.h"

namespace {

using chronalt::tz::parsePosixTimeZone;
using chronalt::tz::PosixTimeZone;
using chronalt::tz::readTzif;
using chronalt::tz::toTimeZoneInformation;

// A rule as the fields that matter: month, weekday, occurrence, h:m:s (and the
// year for an absolute rule).
struct Rule {
  int month, dayOfWeek, day, hour, minute, second, year = 0;
};

Rule ruleOf(const SYSTEMTIME& st) {
  return {st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wYear};
}

bool operator==(const Rule& a, const Rule& b) {
  return a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.year == b.year;
}

std::ostream& operator<<(std::ostream& os, const Rule& r) {
  return os << "{month " << r.month << ", weekday " << r.dayOfWeek << ", day " << r.day << ", "
            << r.hour << ":" << r.minute << ":" << r.second << ", year " << r.year << "}";
}

std::u16string nameOf(const char16_t (&field)[32]) {
  size_t n = 0;
  while (n < 32 && field[n] != 0) ++n;
  return std::u16string(field, n);
}

struct ZoneCase {
  const char* tz;
  int32_t bias;
  std::u16string standardName, daylightName;
  int32_t daylightBias;
  Rule standardDate, daylightDate;
};

const Rule kNone{0, 0, 0, 0, 0, 0};

// The zones as the system's time zone data (tzdata 2025) has them.
const ZoneCase kZones[] = {
    {"America/New_York", 300, u"EST", u"EDT", -60, {11, 0, 1, 2, 0, 0}, {3, 0, 2, 2, 0, 0}},
    {"Europe/Berlin", -60, u"CET", u"CEST", -60, {10, 0, 5, 3, 0, 0}, {3, 0, 5, 2, 0, 0}},
    {":Europe/Berlin", -60, u"CET", u"CEST", -60, {10, 0, 5, 3, 0, 0}, {3, 0, 5, 2, 0, 0}},
    // IST-1GMT0,M10.5.0,M3.5.0/1: given the Windows way round, GMT standard.
    {"Europe/Dublin", 0, u"GMT", u"IST", -60, {10, 0, 5, 2, 0, 0}, {3, 0, 5, 1, 0, 0}},
    {"Australia/Sydney", -600, u"AEST", u"AEDT", -60, {4, 0, 1, 3, 0, 0}, {10, 0, 1, 2, 0, 0}},
    {"Asia/Kolkata", -330, u"IST", u"", 0, kNone, kNone},
    {"Pacific/Chatham", -765, u"+1245", u"+1345", -60, {4, 0, 1, 3, 45, 0}, {9, 0, 5, 2, 45, 0}},
    // M3.5.0/-1: the Saturday before the last Sunday, 23:00.
    {"America/Nuuk", 120, u"-02", u"-01", -60, {10, 0, 5, 0, 0, 0}, {3, 6, 5, 23, 0, 0}},
    {"America/Godthab", 120, u"-02", u"-01", -60, {10, 0, 5, 0, 0, 0}, {3, 6, 5, 23, 0, 0}},
    // M3.4.4/26: the Friday after the fourth Thursday, 02:00.
    {"Asia/Jerusalem", -120, u"IST", u"IDT", -60, {10, 0, 5, 2, 0, 0}, {3, 5, 4, 2, 0, 0}},
    // M9.1.6/24, M4.1.6/24: the Sunday after the first Saturday, 00:00.
    {"America/Santiago", 240, u"-04", u"-03", -60, {4, 0, 1, 0, 0, 0}, {9, 0, 1, 0, 0, 0}},
    {"Asia/Tokyo", -540, u"JST", u"", 0, kNone, kNone},
    {"Etc/UTC", 0, u"UTC", u"", 0, kNone, kNone},
};

void expectRecord(const TIME_ZONE_INFORMATION& info, const ZoneCase& c) {
  EXPECT_EQ(info.Bias, c.bias);
  EXPECT_EQ(nameOf(info.StandardName), c.standardName);
  EXPECT_EQ(nameOf(info.DaylightName), c.daylightName);
  EXPECT_EQ(info.StandardBias, 0);
  EXPECT_EQ(info.DaylightBias, c.daylightBias);
  EXPECT_EQ(ruleOf(info.StandardDate), c.standardDate);
  EXPECT_EQ(ruleOf(info.DaylightDate), c.daylightDate);
}

TEST(GetTimeZoneInformation, ReadsRealZonesByName) {
  for (const auto& c : kZones) {
    SCOPED_TRACE(c.tz);
    ScopedTz tz(c.tz);
    TIME_ZONE_INFORMATION info;
    std::memset(&info, 0xAB, sizeof info);
    const uint32_t code = GetTimeZoneInformation(&info);
    expectRecord(info, c);
    if (c.daylightDate.month == 0)
      EXPECT_EQ(code, TIME_ZONE_ID_UNKNOWN);
    else
      EXPECT_TRUE(code == TIME_ZONE_ID_STANDARD || code == TIME_ZONE_ID_DAYLIGHT) << code;
  }
}

// The record and its result code, taken at many moments of two years, must
// give the same UTC offset as the C library's own reading of the zone.
TEST(GetTimeZoneInformation, ResultCodeAgreesWithTheSystemAllYear) {
  const time_t from = 1767225600;  // 2026-01-01 00:00 UTC
  for (const auto& c : kZones) {
    SCOPED_TRACE(c.tz);
    ScopedTz tz(c.tz);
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
  int32_t bias;
  std::u16string standardName, daylightName;
  int32_t daylightBias;
  Rule standardDate, daylightDate;
  uint32_t codeInJanuary, codeInJuly;
};

// Raw rules, read at fixed moments of 2024 (a leap year).
TEST(PosixRule, MapsToTheWindowsRecord) {
  const time_t january = 1705320000;  // 2024-01-15 12:00 UTC
  const time_t july = 1721044800;     // 2024-07-15 12:00 UTC
  const RawCase cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0",
       300,
       u"EST",
       u"EDT",
       -60,
       {11, 0, 1, 2, 0, 0},
       {3, 0, 2, 2, 0, 0},
       TIME_ZONE_ID_STANDARD,
       TIME_ZONE_ID_DAYLIGHT},
      // Without a rule: the United States' rule and a daylight time one hour on.
      {"ABC5DEF",
       300,
       u"ABC",
       u"DEF",
       -60,
       {11, 0, 1, 2, 0, 0},
       {3, 0, 2, 2, 0, 0},
       TIME_ZONE_ID_STANDARD,
       TIME_ZONE_ID_DAYLIGHT},
      {"<+0530>-5:30", -330, u"+0530", u"", 0, kNone, kNone, TIME_ZONE_ID_UNKNOWN,
       TIME_ZONE_ID_UNKNOWN},
      {"IST-1GMT0,M10.5.0,M3.5.0/1",
       0,
       u"GMT",
       u"IST",
       -60,
       {10, 0, 5, 2, 0, 0},
       {3, 0, 5, 1, 0, 0},
       TIME_ZONE_ID_STANDARD,
       TIME_ZONE_ID_DAYLIGHT},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3",
       -600,
       u"AEST",
       u"AEDT",
       -60,
       {4, 0, 1, 3, 0, 0},
       {10, 0, 1, 2, 0, 0},
       TIME_ZONE_ID_DAYLIGHT,
       TIME_ZONE_ID_STANDARD},
      {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
       -765,
       u"+1245",
       u"+1345",
       -60,
       {4, 0, 1, 3, 45, 0},
       {9, 0, 5, 2, 45, 0},
       TIME_ZONE_ID_DAYLIGHT,
       TIME_ZONE_ID_STANDARD},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
       120,
       u"-02",
       u"-01",
       -60,
       {10, 0, 5, 0, 0, 0},
       {3, 6, 5, 23, 0, 0},
       TIME_ZONE_ID_STANDARD,
       TIME_ZONE_ID_DAYLIGHT},
      // Fourth Thursday + 50 h: the fourth Saturday at 02:00.
      {"EET-2EEST,M3.4.4/50,M10.4.4/50",
       -120,
       u"EET",
       u"EEST",
       -60,
       {10, 6, 4, 2, 0, 0},
       {3, 6, 4, 2, 0, 0},
       TIME_ZONE_ID_STANDARD,
       TIME_ZONE_ID_DAYLIGHT},
      // A daylight offset given explicitly, half an hour on, with seconds.
      {"LHST-10:30LHDT-11,M10.1.0,M4.1.0",
       -630,
       u"LHST",
       u"LHDT",
       -30,
       {4, 0, 1, 2, 0, 0},
       {10, 0, 1, 2, 0, 0},
       TIME_ZONE_ID_DAYLIGHT,
       TIME_ZONE_ID_STANDARD},
      // Day-of-year rules: the dates of the year read (2024), as absolute rules.
      // J60 never counts 29 February (1 March); 59 counts it (29 February).
      {"XXX3YYY,J60/2,J300/1:30",
       180,
       u"XXX",
       u"YYY",
       -60,
       {10, 0, 27, 1, 30, 0, 2024},
       {3, 5, 1, 2, 0, 0, 2024},
       TIME_ZONE_ID_STANDARD,
       TIME_ZONE_ID_DAYLIGHT},
      {"XXX3YYY,59/25,300",
       180,
       u"XXX",
       u"YYY",
       -60,
       {10, 0, 27, 2, 0, 0, 2024},
       {3, 5, 1, 1, 0, 0, 2024},
       TIME_ZONE_ID_STANDARD,
       TIME_ZONE_ID_DAYLIGHT},
      // Daylight time all year: one time, the daylight one.
      {"EST5EDT,0/0,J365/25", 240, u"EDT", u"", 0, kNone, kNone, TIME_ZONE_ID_UNKNOWN,
       TIME_ZONE_ID_UNKNOWN},
      {"UTC0", 0, u"UTC", u"", 0, kNone, kNone, TIME_ZONE_ID_UNKNOWN, TIME_ZONE_ID_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto zone = parsePosixTimeZone(c.rule);
    ASSERT_TRUE(zone);
    TIME_ZONE_INFORMATION info{};
    EXPECT_EQ(toTimeZoneInformation(*zone, january, info), c.codeInJanuary);
    expectRecord(info, {c.rule, c.bias, c.standardName, c.daylightName, c.daylightBias,
                        c.standardDate, c.daylightDate});
    EXPECT_EQ(toTimeZoneInformation(*zone, july, info), c.codeInJuly);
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

TEST(PosixRule, TimesOutsideTheDayMoveTheWeekday) {
  using chronalt::tz::TransitionRule;
  struct Case {
    int week, weekday;
    int32_t time;
    Rule expected;
  };
  const Case cases[] = {
      {5, 0, -3600, {3, 6, 5, 23, 0, 0}},            // the day before the last Sunday
      {4, 4, 26 * 3600, {3, 5, 4, 2, 0, 0}},         // the day after the fourth Thursday
      {1, 6, 24 * 3600, {3, 0, 1, 0, 0, 0}},         // first Saturday 24:00
      {1, 0, -49 * 3600, {3, 4, 1, 23, 0, 0}},       // three days back: Thursday
      {2, 0, 4 * 86400, {3, 4, 3, 0, 0, 0}},         // four days on: a week on, three back
      {5, 0, 167 * 3600, {3, 6, 5, 23, 0, 0}},       // almost a week on, still the last
      {5, 3, -167 * 3600, {3, 3, 4, 1, 0, 0}},       // almost a week back: the week before
      {1, 2, -167 * 3600, {3, 2, 1, 1, 0, 0}},       // never before the first
      {4, 1, 7 * 86400 - 1, {3, 0, 5, 23, 59, 59}},  // a second before the next Monday
      {3, 1, 9000, {3, 1, 3, 2, 30, 0}},             // in the day: unchanged
  };
  for (const auto& c : cases) {
    TransitionRule rule;
    rule.month = 3;
    rule.week = c.week;
    rule.weekday = c.weekday;
    rule.time = c.time;
    EXPECT_EQ(ruleOf(chronalt::tz::monthWeekDayRecord(rule)), c.expected)
        << "M3." << c.week << "." << c.weekday << "/" << c.time << "s";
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
    const auto zone = parsePosixTimeZone(rule);
    if (!zone) continue;
    ++parsed;
    const time_t moment = 946684800 + static_cast<time_t>(random() % 2000000000u);
    TIME_ZONE_INFORMATION info{};
    const uint32_t code = toTimeZoneInformation(*zone, moment, info);
    SCOPED_TRACE(rule);
    ASSERT_TRUE(soundRule(info.StandardDate)) << ruleOf(info.StandardDate);
    ASSERT_TRUE(soundRule(info.DaylightDate)) << ruleOf(info.DaylightDate);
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
  void TearDown() override { chronalt::tz::setLocalTimePath(""); }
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
  TIME_ZONE_INFORMATION info{};
  EXPECT_NE(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
  expectRecord(info, kZones[1]);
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

// A version 1 file (no footer) with the given time types, each
// {offset, isdst, abbreviation index}, the last transition to the last type.
std::vector<unsigned char> tzifFile(char version, const std::vector<std::array<int32_t, 3>>& types,
                                    const std::string& chars, const std::string& footer) {
  std::vector<unsigned char> out;
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
  };
  auto block = [&](int timeSize) {
    out.insert(out.end(), {'T', 'Z', 'i', 'f', static_cast<unsigned char>(version)});
    out.insert(out.end(), 15, 0);
    const uint32_t timecnt = types.size() > 1 ? 1 : 0;
    for (uint32_t v : {0u, 0u, 0u, timecnt, static_cast<uint32_t>(types.size()),
                       static_cast<uint32_t>(chars.size())})
      be32(v);
    if (timecnt) {
      out.insert(out.end(), static_cast<size_t>(timeSize - 4), 0);
      be32(1000000);
      out.push_back(static_cast<unsigned char>(types.size() - 1));
    }
    for (const auto& t : types) {
      be32(static_cast<uint32_t>(t[0]));
      out.push_back(static_cast<unsigned char>(t[1]));
      out.push_back(static_cast<unsigned char>(t[2]));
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
    const auto zone = readTzif(tzifFile(version, {{-17762, 0, 0}, {-18000, 0, 4}}, chars, ""));
    ASSERT_TRUE(zone) << int(version);
    EXPECT_EQ(zone->standardName, "XST");
    EXPECT_EQ(zone->standardOffset, -18000);
    EXPECT_FALSE(zone->hasDaylight);
  }
  const auto withFooter =
      readTzif(tzifFile('2', {{3600, 0, 0}}, {"CET\0", 4}, "CET-1CEST,M3.5.0,M10.5.0/3"));
  ASSERT_TRUE(withFooter);
  EXPECT_TRUE(withFooter->hasDaylight);
  EXPECT_EQ(withFooter->daylightName, "CEST");
}

TEST(Tzif, RejectsInconsistentFiles) {
  const std::string chars{"XST\0", 4};
  EXPECT_FALSE(readTzif(tzifFile('\0', {{3600, 0, 4}}, chars, "")));        // name index out
  EXPECT_FALSE(readTzif(tzifFile('\0', {{3600, 0, 0}}, "XSTX", "")));       // no NUL
  EXPECT_FALSE(readTzif(tzifFile('\0', {}, chars, "")));                    // no type
  EXPECT_FALSE(readTzif(tzifFile('2', {{3600, 0, 0}}, chars, "garbage")));  // bad footer
  EXPECT_FALSE(readTzif(tzifFile('2', {{3600, 0, 0}}, chars, "A\nB")));     // two lines
  auto noNewline = tzifFile('2', {{3600, 0, 0}}, chars, "XST-1");
  noNewline.pop_back();
  EXPECT_FALSE(readTzif(noNewline));
  auto badMagic = tzifFile('\0', {{3600, 0, 0}}, chars, "");
  badMagic[0] = 'X';
  EXPECT_FALSE(readTzif(badMagic));
  // Counts far beyond the file.
  auto huge = tzifFile('2', {{3600, 0, 0}}, chars, "XST-1");
  for (int i = 32; i < 44; ++i) huge[static_cast<size_t>(i)] = 0xFF;
  EXPECT_FALSE(readTzif(huge));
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
