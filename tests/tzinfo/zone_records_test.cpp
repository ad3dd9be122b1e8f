// The time zone record of real zones, as the unit and the settings page see
// it, against the record Windows keeps for each zone (its biases and its
// recurring change rules) and against the system's own local time.
//
// Linux runs every zone of the table in one process (TZ set for each). On
// Windows a process keeps the zone it started in, so each zone is a run of
// its own with TZ in its environment, and the program checks that zone.
//
// What may differ between the two: the names (Windows' zone names there,
// the zone's abbreviations here) and the daylight bias of a zone without
// daylight time, which Windows gives as -60 and the stand-in as 0; the
// change rules may be written as absolute dates where they mean the same day.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/scoped_seam.h"
#include "tzinfo/winTZinfo.h"

#ifndef _WIN32
#include "tests/support/scoped_tz.h"
#endif

namespace {

struct Zone {
  const char* name;  // TZ
  int32_t bias, standardBias, daylightBias;
  SYSTEMTIME standardDate, daylightDate;  // all zero: no daylight time
  const char16_t* windowsStandardName;
  const char16_t* windowsDaylightName;
  const char16_t* standardAbbreviation;
  const char16_t* daylightAbbreviation;
};

// A recurring rule: month, weekday (0 = Sunday), occurrence (5 = the last),
// time of day.
constexpr SYSTEMTIME rule(WORD month, WORD weekday, WORD occurrence, WORD hour, WORD minute = 0) {
  return {0, month, weekday, occurrence, hour, minute, 0, 0};
}
constexpr SYSTEMTIME kNone{};

// Zones west and east, with and without daylight time, in both hemispheres,
// with half- and quarter-hour offsets, a change at midnight and a daylight
// time of half an hour.
const Zone kZones[] = {
    {"America/New_York", 300, 0, -60, rule(11, 0, 1, 2), rule(3, 0, 2, 2), u"Eastern Standard Time",
     u"Eastern Daylight Time", u"EST", u"EDT"},
    {"America/Los_Angeles", 480, 0, -60, rule(11, 0, 1, 2), rule(3, 0, 2, 2),
     u"Pacific Standard Time", u"Pacific Daylight Time", u"PST", u"PDT"},
    {"America/Phoenix", 420, 0, -60, kNone, kNone, u"US Mountain Standard Time",
     u"US Mountain Daylight Time", u"MST", u""},
    {"America/St_Johns", 210, 0, -60, rule(11, 0, 1, 2), rule(3, 0, 2, 2),
     u"Newfoundland Standard Time", u"Newfoundland Daylight Time", u"NST", u"NDT"},
    {"America/Havana", 300, 0, -60, rule(11, 0, 1, 1), rule(3, 0, 2, 0), u"Cuba Standard Time",
     u"Cuba Daylight Time", u"CST", u"CDT"},
    {"Europe/London", 0, 0, -60, rule(10, 0, 5, 2), rule(3, 0, 5, 1), u"GMT Standard Time",
     u"GMT Daylight Time", u"GMT", u"BST"},
    {"Europe/Dublin", 0, 0, -60, rule(10, 0, 5, 2), rule(3, 0, 5, 1), u"GMT Standard Time",
     u"GMT Daylight Time", u"GMT", u"IST"},
    {"Europe/Berlin", -60, 0, -60, rule(10, 0, 5, 3), rule(3, 0, 5, 2), u"W. Europe Standard Time",
     u"W. Europe Daylight Time", u"CET", u"CEST"},
    {"Asia/Kolkata", -330, 0, -60, kNone, kNone, u"India Standard Time", u"India Daylight Time",
     u"IST", u""},
    {"Asia/Kathmandu", -345, 0, -60, kNone, kNone, u"Nepal Standard Time", u"Nepal Daylight Time",
     u"+0545", u""},
    {"Asia/Tehran", -210, 0, -60, kNone, kNone, u"Iran Standard Time", u"Iran Daylight Time",
     u"+0330", u""},
    {"Asia/Tokyo", -540, 0, -60, kNone, kNone, u"Tokyo Standard Time", u"Tokyo Daylight Time",
     u"JST", u""},
    {"Australia/Sydney", -600, 0, -60, rule(4, 0, 1, 3), rule(10, 0, 1, 2),
     u"AUS Eastern Standard Time", u"AUS Eastern Daylight Time", u"AEST", u"AEDT"},
    {"Australia/Lord_Howe", -630, 0, -30, rule(4, 0, 1, 2), rule(10, 0, 1, 2),
     u"Lord Howe Standard Time", u"Lord Howe Daylight Time", u"+1030", u"+11"},
    {"Pacific/Auckland", -720, 0, -60, rule(4, 0, 1, 3), rule(9, 0, 5, 2),
     u"New Zealand Standard Time", u"New Zealand Daylight Time", u"NZST", u"NZDT"},
    {"Pacific/Chatham", -765, 0, -60, rule(4, 0, 1, 3, 45), rule(9, 0, 5, 2, 45),
     u"Chatham Islands Standard Time", u"Chatham Islands Daylight Time", u"+1245", u"+1345"},
    {"Pacific/Kiritimati", -840, 0, -60, kNone, kNone, u"Line Islands Standard Time",
     u"Line Islands Daylight Time", u"+14", u""},
};

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// GoogleTest names a zone by its TZ in its messages.
void PrintTo(const Zone& z, std::ostream* out) { *out << z.name; }

bool hasDaylightTime(const Zone& z) { return z.daylightDate.wMonth != 0; }

// The zones this process checks: on Windows the one it was started in.
std::vector<Zone> zonesUnderTest() {
#ifdef _WIN32
  const char* tz = std::getenv("TZ");
  std::vector<Zone> zones;
  for (const Zone& z : kZones)
    if (tz && std::string(tz) == z.name) zones.push_back(z);
  return zones;
#else
  return {std::begin(kZones), std::end(kZones)};
#endif
}

// Local time minus UTC at a UTC moment, in minutes, by the system's own
// conversion.
int32_t localOffsetAt(TDateTime utc) {
#ifdef _WIN32
  SYSTEMTIME u{}, local{};
  DecodeDate(utc, u.wYear, u.wMonth, u.wDay);
  DecodeTime(utc, u.wHour, u.wMinute, u.wSecond, u.wMilliseconds);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &u, &local)) return INT32_MIN;
  const TDateTime localTime =
      EncodeDate(local.wYear, local.wMonth, local.wDay) +
      EncodeTime(local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
  return static_cast<int32_t>(std::lround((localTime - utc) * 1440));
#else
  const auto t = static_cast<time_t>(std::llround((utc - 25569) * 86400));
  tm local{};
  localtime_r(&t, &local);
  return static_cast<int32_t>(local.tm_gmtoff / 60);
#endif
}

class ZoneRecord : public testing::TestWithParam<Zone> {
 protected:
  void SetUp() override {
#ifndef _WIN32
    tz_.emplace(GetParam().name);
#endif
    code_ = ReadTimeZoneInfo();
    ASSERT_NE(code_, TIME_ZONE_ID_INVALID);
  }
  void TearDown() override { TimeZoneInfo = {}; }

  uint32_t code_ = TIME_ZONE_ID_INVALID;
#ifndef _WIN32
  std::optional<ScopedTz> tz_;
#endif
};

TEST_P(ZoneRecord, HasTheBiasesAndChangeDatesOfWindows) {
  const Zone& z = GetParam();
  EXPECT_EQ(GetBias(), z.bias);
  EXPECT_EQ(GetStandardBias(), z.standardBias);
  // Without daylight time only Windows has a daylight bias to compare.
  if (kOnWindows || hasDaylightTime(z)) {
    EXPECT_EQ(GetDaylightBias(), z.daylightBias);
  }
  // Both decoded in the current year, as the page shows them.
  EXPECT_EQ(GetStandardDate(), DecodeTransitionDate(z.standardDate))
      << DateTimeToStr(GetStandardDate());
  EXPECT_EQ(GetDaylightDate(), DecodeTransitionDate(z.daylightDate))
      << DateTimeToStr(GetDaylightDate());
}

TEST_P(ZoneRecord, HasTheSystemsNames) {
  const Zone& z = GetParam();
#ifdef _WIN32
  EXPECT_EQ(GetStandardName(), z.windowsStandardName);
  EXPECT_EQ(GetDaylightName(), z.windowsDaylightName);
#else
  EXPECT_EQ(GetStandardName(), z.standardAbbreviation);
  EXPECT_EQ(GetDaylightName(), z.daylightAbbreviation);
#endif
}

// The page's "Currently in" is the time the system's own clock keeps.
TEST_P(ZoneRecord, TheCodeSaysWhichBiasIsInForce) {
  const int32_t offset = localOffsetAt(GetUTCNow());
  if (!hasDaylightTime(GetParam())) {
    EXPECT_EQ(code_, TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(offset, -GetBias());
    return;
  }
  ASSERT_TRUE(code_ == TIME_ZONE_ID_STANDARD || code_ == TIME_ZONE_ID_DAYLIGHT) << code_;
  const int32_t inForce = code_ == TIME_ZONE_ID_DAYLIGHT ? GetDaylightBias() : GetStandardBias();
  EXPECT_EQ(offset, -(GetBias() + inForce));
}

TDateTime fakeNow = 0;

// The decoded dates, read the Windows way (the daylight date in standard
// time, the standard date in daylight time), are the moments the system's
// own clock changes the offset, year after year; a zone without daylight
// time keeps its bias all year.
TEST_P(ZoneRecord, DecodedDatesAreTheRealChanges) {
  for (uint16_t year = 2025; year <= 2035; ++year) {
    SCOPED_TRACE(testing::Message() << year);
    if (!hasDaylightTime(GetParam())) {
      for (uint16_t month : {1, 4, 7, 10})
        EXPECT_EQ(localOffsetAt(EncodeDate(year, month, 15)), -GetBias()) << month;
      continue;
    }
    fakeNow = EncodeDate(year, 6, 15);
    double daylight, standard;
    {
      const chronalt::test::ScopedSeam now(chronalt::rtl::setNowSource, [] { return fakeNow; });
      daylight = GetDaylightDate();
      standard = GetStandardDate();
    }
    const double oneSecond = 1.0 / 86400;
    const double daylightUtc = daylight + GetBias() / 1440.0;
    EXPECT_EQ(localOffsetAt(daylightUtc - oneSecond), -GetBias());
    EXPECT_EQ(localOffsetAt(daylightUtc), -(GetBias() + GetDaylightBias()));
    const double standardUtc = standard + (GetBias() + GetDaylightBias()) / 1440.0;
    EXPECT_EQ(localOffsetAt(standardUtc - oneSecond), -(GetBias() + GetDaylightBias()));
    EXPECT_EQ(localOffsetAt(standardUtc), -GetBias());
  }
}

std::string testNameOf(const testing::TestParamInfo<Zone>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// A Windows run in a zone the table lacks instantiates nothing, which
// GoogleTest reports as a failure.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneRecord, testing::ValuesIn(zonesUnderTest()), testNameOf);

}  // namespace
