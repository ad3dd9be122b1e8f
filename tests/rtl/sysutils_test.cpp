#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/scoped_seam.h"

#ifdef _WIN32
#include "platform/api/windows.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/scoped_env.h"

extern char** environ;
#endif

namespace {

// One date and its day number, checked in both directions. Dates before day 0 have negative
// numbers.
struct DateCase {
  uint16_t year, month, day;
  double dayNumber;
};

TEST(EncodeDate, GivesDayNumbersCountedFrom30December1899) {
  // 1 March 1900 is 61 because 1900 had no 29 February: 1 January is 2, and 31 + 28 days follow.
  const DateCase cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},     {1900, 1, 1, 2},     {1900, 3, 1, 61},
      {2024, 2, 29, 45351},    {2024, 12, 31, 45657}, {2025, 1, 1, 45658}, {1, 1, 1, -693593},
      {9999, 12, 31, 2958465}, {2000, 2, 29, 36585},  {1970, 1, 1, 25569},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.dayNumber);
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(c.dayNumber, y, m, d);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
  }
}

TEST(EncodeDate, RejectsDatesTheCalendarDoesNotHave) {
  const uint16_t bad[][3] = {{0, 1, 1},     {10000, 1, 1},        {2024, 0, 1},  {2024, 13, 1},
                             {2023, 2, 29}, {1900, 2, 29},        {2024, 4, 31}, {2024, 1, 0},
                             {2024, 1, 32}, {65535, 65535, 65535}};
  for (const auto& b : bad) {
    SCOPED_TRACE(testing::Message() << b[0] << "-" << b[1] << "-" << b[2]);
    try {
      // Reaching the next line means that nothing was thrown. ADD_FAILURE does not end the test,
      // so the remaining rows still run.
      EncodeDate(b[0], b[1], b[2]);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
  }
}

TEST(EncodeTime, GivesTheFractionOfADayAndRejectsOutOfRangeFields) {
  EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0.0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // Compared for exact equality, so the result has to be the double nearest to milliseconds
  // divided by 86,400,000. Each row below has one field just past its largest value; 24:00 is not
  // accepted as the end of a day.
  EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86'399'999.0 / 86'400'000.0);
  const uint16_t bad[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const auto& b : bad) {
    try {
      EncodeTime(b[0], b[1], b[2], b[3]);
      ADD_FAILURE() << "no error for " << b[0] << ":" << b[1] << ":" << b[2] << "." << b[3];
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid argument to time encode");
    }
  }
}

TEST(DecodeDate, RoundTripsEveryDayOfTheCalendar) {
  const int64_t first = static_cast<int64_t>(EncodeDate(1, 1, 1));
  const int64_t last = static_cast<int64_t>(EncodeDate(9999, 12, 31));
  int64_t failures = 0;
  // About 3.65 million days are tried; the limit of five failures keeps a broken routine from
  // flooding the output.
  for (int64_t day = first; day <= last && failures < 5; ++day) {
    uint16_t y = 0, m = 0, d = 0;
    // A negative value's time of day counts forward from its day's start.
    const double t = static_cast<double>(day) + (day < 0 ? -0.75 : 0.75);
    // For day -1 the value is -1.75, which is 18:00 on 29 December 1899. Adding 0.75 instead would
    // give -0.25, a time on day 0.
    DecodeDate(t, y, m, d);
    // The year is tested first because a failed decode gives zeros, and EncodeDate would throw on
    // those and end the loop.
    if (y == 0 || EncodeDate(y, m, d) != static_cast<double>(day)) {
      ADD_FAILURE() << "day " << day << " decodes to " << y << "-" << m << "-" << d;
      ++failures;
    }
  }
}

TEST(DecodeDate, OutsideTheCalendarGivesZeros) {
  // One day past either end, a value far too large for any integer type, and NaN, for which every
  // ordered comparison is false.
  for (double t : {EncodeDate(9999, 12, 31) + 1, EncodeDate(1, 1, 1) - 1, 1e300,
                   std::numeric_limits<double>::quiet_NaN()}) {
    // Starting from 1 shows that the zeros are written by the call and not left over.
    uint16_t y = 1, m = 1, d = 1;
    DecodeDate(t, y, m, d);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(d, 0);
  }
}

TEST(DecodeTime, RecoversEveryFieldEvenOnLargeDayNumbers) {
  // Late dates leave the fewest bits for the fraction.
  for (double day : {0.0, 45351.0, 2958465.0}) {
    // A step of 997 ms, a prime, keeps the fields from moving in lockstep and still gives 86,660
    // times for each day.
    for (int64_t ms = 0; ms < 86'400'000; ms += 997) {
      const auto h = static_cast<uint16_t>(ms / 3'600'000),
                 mi = static_cast<uint16_t>(ms / 60'000 % 60),
                 s = static_cast<uint16_t>(ms / 1000 % 60), msec = static_cast<uint16_t>(ms % 1000);
      uint16_t H, M, S, MS, y, mo, d;
      // Near day 2958465 neighbouring doubles are 2^-31 of a day apart, about 40 microseconds, so
      // the sum is seldom exact. Cutting off instead of rounding to the millisecond could lose
      // one, and the time and the date have to come from the same rounding.
      const double t = day + EncodeTime(h, mi, s, msec);
      DecodeTime(t, H, M, S, MS);
      DecodeDate(t, y, mo, d);
      ASSERT_EQ((std::vector<int>{H, M, S, MS}), (std::vector<int>{h, mi, s, msec}))
          << day << " " << ms;
      ASSERT_EQ(EncodeDate(y, mo, d), day);
    }
  }
}

TEST(DecodeTime, AFractionAHairShortOfMidnightIsTheNextDay) {
  const double t = EncodeDate(2024, 12, 31) + (1.0 - 1e-12);
  uint16_t h, m, s, ms, y, mo, d;
  DecodeTime(t, h, m, s, ms);
  DecodeDate(t, y, mo, d);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, m, s, ms}), (std::vector<int>{2025, 1, 1, 0, 0, 0, 0}));
}

TEST(DayOfWeek, CountsFromSundayAsOne) {
  EXPECT_EQ(DayOfWeek(0), 7);   // 30 December 1899, a Saturday
  EXPECT_EQ(DayOfWeek(1), 1);   // Sunday
  // Days before day 0 need a remainder that is not negative: (-1 - 1) % 7 is -2 in C++, and 7 has
  // to be added before the 1 to reach 6.
  EXPECT_EQ(DayOfWeek(-1), 6);  // Friday 29 December 1899
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 31)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29) + 0.99), 5);  // Thursday
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);             // a Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(9999, 12, 31)), 6);        // a Friday
}

// Today's date as the system's own local time has it.
TDateTime localToday() {
#ifdef _WIN32
  SYSTEMTIME local;
  GetLocalTime(&local);
  return EncodeDate(local.wYear, local.wMonth, local.wDay);
#else
  const std::time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return EncodeDate(static_cast<uint16_t>(local.tm_year + 1900),
                    static_cast<uint16_t>(local.tm_mon + 1), static_cast<uint16_t>(local.tm_mday));
#endif
}

TEST(Now, IsTheLocalTimeToTheMillisecond) {
  const TDateTime before = localToday();
  bool sawMilliseconds = false;
  for (int i = 0; i < 5000 && !sawMilliseconds; ++i) {
    uint16_t h, m, s, ms;
    DecodeTime(Now(), h, m, s, ms);
    sawMilliseconds = ms != 0;
  }
  EXPECT_TRUE(sawMilliseconds);
  uint16_t y, mo, d;
  DecodeDate(Now(), y, mo, d);
  // Around a change of day the two readings may differ by one day.
  EXPECT_LE(std::abs(EncodeDate(y, mo, d) - before), 1.0);
}

#ifndef _WIN32
// A new TZ counts from the next reading on, without the program (or the
// test) calling tzset().
TEST(Now, FollowsAChangeOfTheZone) {
  chronalt::test::ScopedEnv tz("TZ");
  setenv("TZ", "UTC0", 1);
  const TDateTime utc = Now();
  setenv("TZ", "XST-10", 1);
  const TDateTime ahead = Now();
  setenv("TZ", "UTC0", 1);
  EXPECT_NEAR(ahead - utc, 10.0 / 24, 5.0 / 86400);
  EXPECT_NEAR(Now() - utc, 0, 5.0 / 86400);
}
#endif

TEST(Now, FollowsAnInstalledSourceUntilItIsRemoved) {
  {
    chronalt::test::ScopedSeam fixed(chronalt::rtl::setNowSource, [] { return 12345.5; });
    EXPECT_EQ(Now(), 12345.5);
  }
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

#ifdef _WIN32
// The program's Windows pictures, under the English locale this test runs in.
TEST(FormatDateTime, FillsEveryFieldOfThePicture) {
  const double t = EncodeDate(2024, 2, 29) + EncodeTime(7, 8, 9, 500);
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-MM-dd HH:mm:ss ddd", "2024-02-29 07:08:09 Thu"},
      {"d/M/yy h:mm tt", "29/2/24 7:08 AM"},
      {"dddd d MMMM yyyy", "Thursday 29 February 2024"},
      // Date and time pictures in any order, literal text between them.
      {"HH 'h' mm, d MMM", "07 h 08, 29 Feb"},
      {"'at' H:mm 'on' d", "at 7:08 on 29"},
      {"'it''s' yyyy", "it's 2024"},
      {"-", "-"},
      {"", ""},
  };
  for (const auto& [picture, text] : cases) EXPECT_EQ(FormatDateTime(picture, t), text) << picture;
  // A long picture makes a long text (Wine's formatting stops at 256 units).
  std::string longPicture;
  for (int i = 0; i < 20; ++i) longPicture += "dd.MM.yyyy ";
  EXPECT_EQ(FormatDateTime(longPicture, t).size(), 220u);
}

// Windows formats dates from 1601 on: before that, and for a value that is
// no date, the date part stays empty and the time still shows.
TEST(FormatDateTime, ShowsNoDateWindowsCannotFormat) {
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd HH:mm", EncodeDate(1601, 1, 1)), "1601-01-01 00:00");
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd HH:mm", EncodeDate(1600, 12, 31)), "00:00");
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd HH:mm", std::numeric_limits<double>::quiet_NaN()), "00:00");
}
#else
TEST(FormatDateTime, FillsEveryFieldOfThePattern) {
  const double t = EncodeDate(2024, 2, 29) + EncodeTime(7, 8, 9, 500);
  EXPECT_EQ(FormatDateTime("%Y-%m-%d %H:%M:%S %j %w", t), "2024-02-29 07:08:09 060 4");
  EXPECT_EQ(FormatDateTime("", t), "");
  EXPECT_EQ(FormatDateTime("%%", t), "%");
  // A long pattern needs more than the first buffer.
  std::string longPattern;
  for (int i = 0; i < 100; ++i) longPattern += "%Y";
  EXPECT_EQ(FormatDateTime(longPattern, t).size(), 400u);
}
#endif

TEST(IntToStr, WritesDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(604800), "604800");
  EXPECT_EQ(IntToStr(-5), "-5");
  // The smallest value has no positive counterpart in 64 bits, so it cannot be negated first and
  // then written.
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

TEST(UTF8, RoundTripsEveryKindOfCharacter) {
  const std::u16string texts[] = {
      u"",
      u"plain ASCII",
      u"\u00e9t\u00e9",                    // two bytes each
      u"\u20ac \ufffd \uffff",             // three bytes
      u"\U0001F552 and \U0010FFFF",        // four bytes: surrogate pairs
      std::u16string(u"nul\0inside", 11),  // NUL is a character like any other
  };
  for (const std::u16string& text : texts) EXPECT_EQ(UTF8Decode(UTF8Encode(text)), text);
  EXPECT_EQ(UTF8Encode(u"\u00e9\U0001F552"), "\xC3\xA9\xF0\x9F\x95\x92");
}

TEST(UTF8, WhatIsNotUtf8BecomesTheReplacementCharacter) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"\x80", u"\ufffd"},                      // a continuation byte alone
      {"a\xC3", u"a\ufffd"},                    // cut short at the end
      {"\xC3(", u"\ufffd("},                    // cut short by an ASCII byte, which stays
      {"\xC0\xAF", u"\ufffd\ufffd"},            // overlong: neither byte can start a character
      {"\xE0\x80\xAF", u"\ufffd\ufffd\ufffd"},  // overlong three-byte form
      {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // beyond U+10FFFF
      {"\xF0\x9F\x95", u"\ufffd"},                        // the longest valid prefix, once
      {"\xFF\xFE", u"\ufffd\ufffd"},
  };
  for (const auto& [bytes, decoded] : cases) EXPECT_EQ(UTF8Decode(bytes), decoded);
}

TEST(UTF8, LoneSurrogatesBecomeTheReplacementCharacter) {
  EXPECT_EQ(UTF8Encode(std::u16string(1, char16_t{0xD83D})), "\xEF\xBF\xBD");
  EXPECT_EQ(UTF8Encode(std::u16string{char16_t{0xDC00}, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(UTF8Encode(std::u16string{char16_t{0xD83D}, char16_t{0xD83D}, char16_t{0xDD52}}),
            "\xEF\xBF\xBD\xF0\x9F\x95\x92");
}

TEST(Format, PadsToTwoDigitsWithTheSignOutside) {
  // The precision is a least number of digits: the sign is not counted, and 100 is not cut.
  EXPECT_EQ(Format("%.2d", 5), "05");
  EXPECT_EQ(Format("%.2d", -5), "-05");
  EXPECT_EQ(Format("%.2d", 100), "100");
  EXPECT_EQ(Format("%.2d", 0), "00");
}

std::vector<std::string> linesOf(const std::string& out) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  return lines;
}

std::vector<std::string> valueArguments(const std::vector<double>& values) {
  std::vector<std::string> args;
  for (double v : values) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    args.emplace_back(buf);
  }
  return args;
}

#ifdef _WIN32
// The probe beside this program, run with the user's own pictures, if any,
// set first ("--short-date=...", "--long-time=..."); its lines. It runs in
// this program's locale: Wine takes the user's locale from LC_ALL when a
// process starts, and only from the environment Wine itself was started in.
std::vector<std::string> textsOfProbe(const std::vector<double>& values,
                                      const std::vector<std::string>& settings = {}) {
  std::vector<WCHAR> self(MAX_PATH);
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), MAX_PATH);
  std::basic_string<WCHAR> probe(self.data(), length);
  probe = probe.substr(0, probe.find_last_of(L'\\') + 1) + chronalt::api::ToWide(LOCALE_PROBE);
  std::basic_string<WCHAR> commandLine = L"\"" + probe + L"\"";
  std::vector<std::string> args = settings;
  for (const std::string& v : valueArguments(values)) args.push_back(v);
  for (const std::string& arg : args) commandLine += L" \"" + chronalt::api::ToWide(arg) + L"\"";

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  std::string out;
  char buf[256];
  for (DWORD n; started && ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0;)
    out.append(buf, n);
  CloseHandle(readEnd);
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  std::erase(out, '\r');  // the C run time's text mode
  return linesOf(out);
}
#else
// Runs the probe under a locale and returns its lines.
std::vector<std::string> textsUnder(const char* locale, const std::vector<double>& values) {
  std::vector<std::string> args{LOCALE_PROBE};
  for (const std::string& v : valueArguments(values)) args.push_back(v);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore{std::string("LC_ALL=") + locale};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("LC_", 0) != 0 && std::string(*e).rfind("LANG", 0) != 0)
      envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, LOCALE_PROBE, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return linesOf(out);
}
#endif

const std::vector<double>& dayAndTimesOf5March2024() {
  static const double day = EncodeDate(2024, 3, 5);
  static const std::vector<double> values{
      day + EncodeTime(13, 7, 9, 0),
      day,                                 // midnight: the date alone
      day + EncodeTime(0, 0, 0, 1),        // one millisecond past: the time shows
      day + EncodeTime(0, 0, 0, 1) * 0.6,  // rounds up to 00:00:00.001
      day - 1e-12,                         // rounds to midnight of the 5th
      day + EncodeTime(9, 5, 0, 0),
  };
  return values;
}

#ifdef _WIN32
// Each locale the test program is run in (LC_ALL), with the user's own
// pictures where the locale's are not the same as Windows' (Wine's data
// differs for some locales), and what the probe then prints.
struct LocaleCase {
  const char* locale;
  std::vector<std::string> settings;
  std::vector<std::string> expected;
};

std::string processLocale() {
  const char* locale = std::getenv("LC_ALL");
  return locale ? locale : "";
}

template <size_t N>
const LocaleCase* caseOfThisLocale(const LocaleCase (&cases)[N]) {
  for (const LocaleCase& c : cases)
    if (processLocale() == c.locale) return &c;
  return nullptr;
}

TEST(DateTimeToStr, ShortDateThenLongTimeUnlessExactlyMidnight) {
  static const LocaleCase cases[] = {
      {"en_US.UTF-8",
       {},
       {"3/5/2024 1:07:09 PM", "3/5/2024", "3/5/2024 12:00:00 AM", "3/5/2024 12:00:00 AM",
        "3/5/2024", "3/5/2024 9:05:00 AM"}},
      {"en_GB.UTF-8",
       {},
       {"05/03/2024 13:07:09", "05/03/2024", "05/03/2024 00:00:00", "05/03/2024 00:00:00",
        "05/03/2024", "05/03/2024 09:05:00"}},
      // The designators are the locale's, before the time as the picture has them.
      {"ja_JP.UTF-8",
       {"--short-date=yyyy/MM/dd", "--long-time=tt h:mm:ss"},
       {"2024/03/05 午後 1:07:09", "2024/03/05", "2024/03/05 午前 12:00:00",
        "2024/03/05 午前 12:00:00", "2024/03/05", "2024/03/05 午前 9:05:00"}},
  };
  const LocaleCase* c = caseOfThisLocale(cases);
  ASSERT_NE(c, nullptr) << "no case for the locale " << processLocale();
  EXPECT_EQ(textsOfProbe(dayAndTimesOf5March2024(), c->settings), c->expected);
}

// A zone without daylight time shows day 0 on the settings page: never as
// "30/12/99", which reads as 1999. Windows 2000 had "M/d/yy" for the US.
TEST(DateTimeToStr, ShowsTheWholeYearWhereTheLocaleHasTwoDigits) {
  static const LocaleCase cases[] = {
      {"en_US.UTF-8", {"--short-date=M/d/yy"}, {"12/30/1899", "12/30/1999", "1/2/2099"}},
      {"en_GB.UTF-8", {"--short-date=dd/MM/yy"}, {"30/12/1899", "30/12/1999", "02/01/2099"}},
      {"ja_JP.UTF-8", {"--short-date=yy/MM/dd"}, {"1899/12/30", "1999/12/30", "2099/01/02"}},
  };
  const LocaleCase* c = caseOfThisLocale(cases);
  ASSERT_NE(c, nullptr) << "no case for the locale " << processLocale();
  const std::vector<double> values{0.0, EncodeDate(1999, 12, 30), EncodeDate(2099, 1, 2)};
  EXPECT_EQ(textsOfProbe(values, c->settings), c->expected);
}

TEST(WithWholeYear, WidensOnlyATwoDigitYear) {
  const std::pair<const char*, const char*> cases[] = {
      {"M/d/yy", "M/d/yyyy"},
      {"dd/MM/yy", "dd/MM/yyyy"},
      {"d.M.y", "d.M.yyyy"},  // the year without its century
      {"yyy-MM-dd", "yyyy-MM-dd"},
      {"dd.MM.yyyy", "dd.MM.yyyy"},  // already whole
      {"yyyyy", "yyyyy"},
      {"dd 'yy' yy", "dd 'yy' yyyy"},  // quoted text stays
      {"'it''s' yy", "'it''s' yyyy"},  // a quote inside it
      {"yy'", "yyyy'"},                // quoted to the end
      {"gg y/M/d", "gg y/M/d"},        // the year of an era
      {"'gg' yy", "'gg' yyyy"},        // not an era
      {"", ""},
  };
  for (const auto& [picture, widened] : cases)
    EXPECT_EQ(chronalt::rtl::withWholeYear(picture), widened) << picture;
}
#else
struct LocaleCase {
  const char* locale;
  std::vector<std::string> expected;
};

TEST(DateTimeToStr, ShortDateThenLongTimeUnlessExactlyMidnight) {
  const LocaleCase cases[] = {
      {"C",
       {"03/05/2024 13:07:09", "03/05/2024", "03/05/2024 00:00:00", "03/05/2024 00:00:00",
        "03/05/2024", "03/05/2024 09:05:00"}},
      {"en_US.UTF-8",
       {"03/05/2024 01:07:09 PM", "03/05/2024", "03/05/2024 12:00:00 AM", "03/05/2024 12:00:00 AM",
        "03/05/2024", "03/05/2024 09:05:00 AM"}},
      {"de_DE.UTF-8",
       {"05.03.2024 13:07:09", "05.03.2024", "05.03.2024 00:00:00", "05.03.2024 00:00:00",
        "05.03.2024", "05.03.2024 09:05:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(textsUnder(c.locale, dayAndTimesOf5March2024()), c.expected);
  }
}

// A zone without daylight time shows day 0 on the settings page: never as
// "30/12/99", which reads as 1999.
TEST(DateTimeToStr, ShowsTheWholeYearWhereTheLocaleHasTwoDigits) {
  // The first two dates share day and month and would both end in 99 with a two-digit year.
  const std::vector<double> values{0.0, EncodeDate(1999, 12, 30), EncodeDate(2099, 1, 2)};
  EXPECT_EQ(textsUnder("C", values),
            (std::vector<std::string>{"12/30/1899", "12/30/1999", "01/02/2099"}));
  EXPECT_EQ(textsUnder("en_GB.UTF-8", values),
            (std::vector<std::string>{"30/12/1899", "30/12/1999", "02/01/2099"}));
}

TEST(WithWholeYear, WidensOnlyATwoDigitYear) {
  const std::pair<const char*, const char*> cases[] = {
      {"%m/%d/%y", "%m/%d/%Y"},
      {"%d/%m/%y", "%d/%m/%Y"},
      {"%-d/%-m/%y", "%-d/%-m/%Y"},              // flags kept
      {"%d. %m. %_2y", "%d. %m. %_2Y"},          // and a width
      {"%D", "%m/%d/%Y"},                        // %m/%d/%y written short
      {"%Oy/%Om/%Od", "%OC%Oy/%Om/%Od"},         // alternative digits, century added
      {"%d.%m.%Y", "%d.%m.%Y"},                  // already whole
      {"%F", "%F"},                              // %Y-%m-%d
      {"%OC%Oy %b %Od %A", "%OC%Oy %b %Od %A"},  // the century shown already
      {"%d/%m/%Ey", "%d/%m/%Ey"},                // the year of an era
      {"%%y %y", "%%y %Y"},                      // a literal "%y"
      {"%y%", "%Y%"},                            // a lone '%' at the end
      {"", ""},
  };
  for (const auto& [pattern, widened] : cases)
    EXPECT_EQ(chronalt::rtl::withWholeYear(pattern), widened) << pattern;
}
#endif

TEST(FormatSettings, AreReadOnceFromTheLocale) {
  const auto& first = FormatSettings();
  EXPECT_FALSE(first.ShortDateFormat.empty());
  EXPECT_FALSE(first.LongTimeFormat.empty());
  // The same address means one object for the whole process, so a later change of locale does not
  // reach it.
  EXPECT_EQ(&first, &FormatSettings());
}

}  // namespace
