#include "tzinfo/winTZinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scoped_seam.h"

#ifndef _WIN32
#include "platform/win/posixtz.h"
#include "tests/support/scoped_tz.h"
#endif

namespace {

// Defined first: the record is all zero until the first ReadTimeZoneInfo.
TEST(TimeZoneInfo, IsZeroBeforeTheFirstRead) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&TimeZoneInfo);
  for (size_t i = 0; i < sizeof TimeZoneInfo; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(GetBias(), 0);
  EXPECT_EQ(GetStandardBias(), 0);
  EXPECT_EQ(GetDaylightBias(), 0);
  EXPECT_EQ(GetStandardName(), u"");
  EXPECT_EQ(GetDaylightName(), u"");
  EXPECT_EQ(GetStandardDate(), 0.0);
  EXPECT_EQ(GetDaylightDate(), 0.0);
}

// Runs the decoder at a chosen local moment through the run time's clock seam.
TDateTime fakeNow = 0;

class Decode : public testing::Test {
 protected:
  chronalt::test::ScopedSeam now_{chronalt::rtl::setNowSource, [] { return fakeNow; }};
  void SetUp() override { setToday(2024, 6, 15); }
  static void setToday(uint16_t year, uint16_t month, uint16_t day, double time = 0.5) {
    fakeNow = EncodeDate(year, month, day) + time;
  }
};

SYSTEMTIME rule(uint16_t month, uint16_t dayOfWeek, uint16_t occurrence, uint16_t hour = 0,
                uint16_t minute = 0, uint16_t second = 0, uint16_t ms = 0) {
  return {0, month, dayOfWeek, occurrence, hour, minute, second, ms};
}

TDateTime when(uint16_t y, uint16_t m, uint16_t d, uint16_t h = 0, uint16_t mi = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, mi, 0, 0);
}

TEST_F(Decode, DayInMonthRulesInTheCurrentYear) {
  struct Case {
    uint16_t year;
    SYSTEMTIME rule;
    TDateTime expected;
    const char* what;
  };
  const Case cases[] = {
      {2024, rule(10, 0, 5, 3), when(2024, 10, 27, 3), "last Sunday of October"},
      {2024, rule(3, 0, 5, 2), when(2024, 3, 31, 2), "the last day itself"},
      {2024, rule(12, 0, 5), when(2024, 12, 29), "December: next month in the next year"},
      {2023, rule(12, 0, 5), when(2023, 12, 31), "December 2023"},
      {2024, rule(9, 0, 1), when(2024, 9, 1), "the 1st itself counts"},
      {2024, rule(3, 0, 2, 2), when(2024, 3, 10, 2), "second Sunday of March"},
      {2024, rule(11, 0, 1, 2), when(2024, 11, 3, 2), "first Sunday of November"},
      {2024, rule(2, 4, 4), when(2024, 2, 22), "fourth Thursday of February"},
      {2024, rule(2, 4, 5), when(2024, 2, 29), "last Thursday of a leap February"},
      {2023, rule(2, 4, 5), when(2023, 2, 23), "last Thursday of February 2023"},
      {2024, rule(9, 6, 0), when(2024, 9, 7), "occurrence 0 is the first"},
      {2024, rule(9, 6, 1), when(2024, 9, 7), "first Saturday"},
      {2025, rule(3, 0, 5, 2), when(2025, 3, 30, 2), "2025"},
      {2026, rule(10, 0, 5, 3), when(2026, 10, 25, 3), "2026"},
      {2026, rule(3, 6, 5, 23), when(2026, 3, 28, 23), "last Saturday 23:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setToday(c.year, 6, 15);
    EXPECT_EQ(DecodeTransitionDate(c.rule), c.expected)
        << DateTimeToStr(DecodeTransitionDate(c.rule));
  }
}

TEST_F(Decode, EachRuleCarriesItsOwnTimeOfDay) {
  EXPECT_EQ(DecodeTransitionDate(rule(10, 0, 5, 3)), when(2024, 10, 27) + EncodeTime(3, 0, 0, 0));
  EXPECT_EQ(DecodeTransitionDate(rule(3, 0, 5, 2)), when(2024, 3, 31) + EncodeTime(2, 0, 0, 0));
  EXPECT_EQ(DecodeTransitionDate(rule(3, 0, 5, 23, 59, 59, 999)),
            when(2024, 3, 31) + EncodeTime(23, 59, 59, 999));
}

TEST_F(Decode, OccurrenceAboveFiveGivesTheTimeAlone) {
  for (uint16_t occurrence : {6, 7, 100, 65535})
    EXPECT_EQ(DecodeTransitionDate(rule(10, 0, occurrence, 3, 30)), EncodeTime(3, 30, 0, 0));
}

TEST_F(Decode, AWeekdayAboveSixMatchesNoDayAndGivesTheTimeAlone) {
  for (uint16_t weekday : {7, 8, 65535})
    for (uint16_t occurrence : {0, 1, 4, 5})
      EXPECT_EQ(DecodeTransitionDate(rule(3, weekday, occurrence, 2)), EncodeTime(2, 0, 0, 0))
          << weekday << " " << occurrence;
}

TEST_F(Decode, NoTransitionIsExactlyZero) {
  EXPECT_EQ(DecodeTransitionDate(rule(0, 0, 0)), 0.0);
  EXPECT_EQ(DecodeTransitionDate(rule(0, 3, 5, 2, 30, 15, 500)), 0.0);
  EXPECT_EQ(DecodeTransitionDate(rule(0, 0, 0, 24, 60)), 0.0);  // nothing is checked
}

TEST_F(Decode, AbsoluteRuleIgnoresTheYearAndTheWeekday) {
  for (uint16_t year : {2020, 2024, 2031}) {
    setToday(year, 1, 1);
    for (uint16_t weekday : {0, 3, 9})
      EXPECT_EQ(DecodeTransitionDate({2030, 3, weekday, 31, 2, 0, 0, 0}), when(2030, 3, 31, 2));
  }
}

TEST_F(Decode, FailuresCarryTheRunTimeTexts) {
  struct Case {
    SYSTEMTIME rule;
    const char* message;
  };
  const Case cases[] = {
      {rule(13, 0, 1), "Invalid argument to date encode"},
      {rule(65535, 0, 5), "Invalid argument to date encode"},
      {rule(3, 0, 5, 24), "Invalid argument to time encode"},
      {rule(3, 0, 5, 2, 60), "Invalid argument to time encode"},
      {rule(3, 0, 6, 2, 0, 0, 1000), "Invalid argument to time encode"},
      {{2024, 13, 0, 1, 0, 0, 0, 0}, "Invalid argument to date encode"},
      {{2024, 0, 0, 1, 0, 0, 0, 0}, "Invalid argument to date encode"},
      {{2023, 2, 0, 29, 0, 0, 0, 0}, "Invalid argument to date encode"},
      {{2024, 4, 0, 0, 0, 0, 0, 0}, "Invalid argument to date encode"},
      {{10000, 1, 0, 1, 0, 0, 0, 0}, "Invalid argument to date encode"},
      {{2024, 4, 0, 1, 0, 0, 60, 0}, "Invalid argument to time encode"},
      // The date is checked before the time.
      {{2024, 13, 0, 1, 24, 0, 0, 0}, "Invalid argument to date encode"},
  };
  for (const auto& c : cases) {
    try {
      DecodeTransitionDate(c.rule);
      ADD_FAILURE() << "no error for month " << c.rule.wMonth << " hour " << c.rule.wHour;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(Decode, FollowsTheYearAcrossNewYear) {
  const SYSTEMTIME lastSundayOfMarch = rule(3, 0, 5, 2);
  fakeNow = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 999);
  const TDateTime before = DecodeTransitionDate(lastSundayOfMarch);
  fakeNow = EncodeDate(2025, 1, 1);
  const TDateTime after = DecodeTransitionDate(lastSundayOfMarch);
  EXPECT_EQ(before, when(2024, 3, 31, 2));
  EXPECT_EQ(after, when(2025, 3, 30, 2));
}

#ifndef _WIN32
// Every day-in-month rule of many years against the zone rules' own
// calculation of the same day.
TEST_F(Decode, AgreesWithTheZoneRulesCalculationOverManyYears) {
  for (uint16_t year : {1601, 1900, 1999, 2000, 2023, 2024, 2025, 2026, 2027, 2028, 2100, 9998}) {
    setToday(year, 7, 1);
    for (uint16_t month = 1; month <= 12; ++month)
      for (uint16_t weekday = 0; weekday <= 6; ++weekday)
        for (uint16_t occurrence = 0; occurrence <= 5; ++occurrence) {
          chronalt::tz::TransitionRule r;
          r.month = month;
          r.weekday = weekday;
          r.week = occurrence == 0 ? 1 : occurrence;
          const double expected =
              static_cast<double>(chronalt::tz::transitionLocalDay(r, year) + 25569);
          ASSERT_EQ(DecodeTransitionDate(rule(month, weekday, occurrence)), expected)
              << year << " M" << month << "." << occurrence << "." << weekday;
        }
  }
}
#endif

TEST(BiasToStr, SignsBothPartsAndPadsToTwoDigits) {
  const std::pair<int32_t, const char*> cases[] = {
      {300, "05:00"},
      {-330, "-05:-30"},
      {-60, "-01:00"},
      {-30, "00:-30"},
      {0, "00:00"},
      {570, "09:30"},
      {6000, "100:00"},
      {-765, "-12:-45"},
      {59, "00:59"},
      {-600, "-10:00"},
      {60, "01:00"},
      {INT32_MIN, "-35791394:-08"},
      {INT32_MAX, "35791394:07"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(BiasToStr(minutes), text) << minutes;
}

class Record : public testing::Test {
 protected:
  void TearDown() override { TimeZoneInfo = {}; }
};

TEST_F(Record, NamesStopAtTheFirstNulOrAfter32Units) {
  const std::u16string full = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  std::memcpy(TimeZoneInfo.StandardName, full.data(), 64);
  std::memcpy(TimeZoneInfo.DaylightName, u"EDT\0junk", 18);
  EXPECT_EQ(GetStandardName(), full);
  EXPECT_EQ(GetStandardName().size(), 32u);
  EXPECT_EQ(GetDaylightName(), u"EDT");
}

TEST_F(Record, AccessorsReadTheRecordAsLeft) {
  TimeZoneInfo.Bias = 300;
  TimeZoneInfo.StandardBias = 0;
  TimeZoneInfo.DaylightBias = -60;
  TimeZoneInfo.StandardDate = {0, 11, 0, 1, 2, 0, 0, 0};
  TimeZoneInfo.DaylightDate = {2030, 3, 0, 31, 2, 0, 0, 0};
  EXPECT_EQ(GetBias(), 300);
  EXPECT_EQ(GetStandardBias(), 0);
  EXPECT_EQ(GetDaylightBias(), -60);
  EXPECT_EQ(GetDaylightDate(), when(2030, 3, 31, 2));
  uint16_t y, m, d;
  DecodeDate(GetStandardDate(), y, m, d);
  EXPECT_EQ(m, 11);
  EXPECT_EQ(DayOfWeek(GetStandardDate()), 1);
}

#ifndef _WIN32
// The stand-in's own: its names are the zone's abbreviations, and a zone it
// cannot read fails the query (on Windows, see zone_records_test.cpp).
TEST_F(Record, ReadTimeZoneInfoFillsTheRecordOrLeavesItOnFailure) {
  {
    ScopedTz tz("America/New_York");
    const uint32_t code = ReadTimeZoneInfo();
    EXPECT_TRUE(code == TIME_ZONE_ID_STANDARD || code == TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(GetBias(), 300);
    EXPECT_EQ(GetDaylightBias(), -60);
    EXPECT_EQ(GetStandardName(), u"EST");
    EXPECT_EQ(GetDaylightName(), u"EDT");
  }
  {
    ScopedTz tz("Not/AZone");
    EXPECT_EQ(ReadTimeZoneInfo(), TIME_ZONE_ID_INVALID);
    EXPECT_EQ(GetBias(), 300);
    EXPECT_EQ(GetStandardName(), u"EST");
  }
  {
    ScopedTz tz("Asia/Kolkata");
    EXPECT_EQ(ReadTimeZoneInfo(), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(BiasToStr(GetBias()), "-05:-30");
    EXPECT_EQ(GetStandardDate(), 0.0);
    EXPECT_EQ(GetDaylightDate(), 0.0);
  }
}

#endif

TEST(GetUTCNow, IsTheSystemUtcToTheMillisecond) {
  bool sawMilliseconds = false;
  for (int i = 0; i < 5000 && !sawMilliseconds; ++i) {
    SYSTEMTIME before, after;
    GetSystemTime(&before);
    const TDateTime now = GetUTCNow();
    GetSystemTime(&after);
    if (std::memcmp(&before, &after, sizeof before) != 0) continue;
    uint16_t y, mo, d, h, mi, s, ms;
    DecodeDate(now, y, mo, d);
    DecodeTime(now, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
              (std::vector<int>{before.wYear, before.wMonth, before.wDay, before.wHour,
                                before.wMinute, before.wSecond, before.wMilliseconds}));
    sawMilliseconds = ms != 0;
  }
  EXPECT_TRUE(sawMilliseconds);
}

}  // namespace
