#include "platform/rtl/sysutils.h"

#include <atomic>
#include <cmath>

#include "platform/rtl/civildays.h"
#include "platform/rtl/localdatetime.h"

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
// Day number of 1 January 1970 (the system clock's epoch) in TDateTime days.
constexpr int64_t kUnixEpochDay = 25'569;

using chronalt::rtl::civilFromDays;
using chronalt::rtl::daysFromCivil;
using chronalt::rtl::daysInMonth;

// A TDateTime as its day number and its time of day in whole milliseconds.
// The fraction is rounded to the millisecond (a double rarely holds a time of
// day exactly); a rounding that reaches 24:00 moves on to the next day. As
// the run time has always done, a negative value's fraction counts forward
// from the start of its day.
struct DayAndTime {
  int64_t day = 0;
  int64_t ms = 0;
};

// Beyond 31 December 9999 nothing can be decoded; this bound also keeps the
// conversions clear of overflow for absurd values.
constexpr double kMaxDays = 1e8;

bool splitDateTime(TDateTime t, DayAndTime& out) {
  if (!std::isfinite(t) || std::fabs(t) > kMaxDays) return false;
  double whole = 0;
  const double fraction = std::modf(t, &whole);
  out.day = static_cast<int64_t>(whole);
  out.ms = std::llround(std::fabs(fraction) * static_cast<double>(kMsPerDay));
  if (out.ms >= kMsPerDay) {
    out.ms -= kMsPerDay;
    out.day += 1;
  }
  return true;
}

struct CivilDate {
  int64_t year = 0, month = 0, day = 0;
};

bool decodeDay(int64_t dayNumber, CivilDate& out) {
  civilFromDays(dayNumber - kUnixEpochDay, out.year, out.month, out.day);
  return out.year >= 1 && out.year <= 9999;
}

std::atomic<chronalt::rtl::NowSource> nowSource{nullptr};

}  // namespace

TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > daysInMonth(Year, Month))
    throw EConvertError("Invalid argument to date encode");
  return static_cast<double>(daysFromCivil(Year, Month, Day) + kUnixEpochDay);
}

TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
  if (Hour > 23 || Min > 59 || Sec > 59 || MSec > 999)
    throw EConvertError("Invalid argument to time encode");
  const int64_t ms = ((Hour * 60LL + Min) * 60 + Sec) * 1000 + MSec;
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
  DayAndTime split;
  CivilDate civil;
  if (!splitDateTime(Date, split) || !decodeDay(split.day, civil)) {
    Year = Month = Day = 0;
    return;
  }
  Year = static_cast<uint16_t>(civil.year);
  Month = static_cast<uint16_t>(civil.month);
  Day = static_cast<uint16_t>(civil.day);
}

void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
  DayAndTime split;
  if (!splitDateTime(Time, split)) split = {};
  MSec = static_cast<uint16_t>(split.ms % 1000);
  Sec = static_cast<uint16_t>(split.ms / 1000 % 60);
  Min = static_cast<uint16_t>(split.ms / 60'000 % 60);
  Hour = static_cast<uint16_t>(split.ms / 3'600'000);
}

int DayOfWeek(TDateTime Date) {
  DayAndTime split;
  if (!splitDateTime(Date, split)) split = {};
  // Day 0 is a Saturday (7).
  return static_cast<int>(((split.day + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  const auto source = nowSource.load();
  return source ? source() : chronalt::rtl::systemNow();
}

namespace chronalt::rtl {

NowSource setNowSource(NowSource source) { return nowSource.exchange(source); }

}  // namespace chronalt::rtl

const TFormatSettings& FormatSettings() {
  static const TFormatSettings settings = chronalt::rtl::systemFormatSettings();
  return settings;
}

std::string DateTimeToStr(TDateTime DateTime) {
  const auto& settings = FormatSettings();
  DayAndTime split;
  const bool midnight = splitDateTime(DateTime, split) && split.ms == 0;
  if (midnight) return FormatDateTime(settings.ShortDateFormat, DateTime);
  return FormatDateTime(settings.ShortDateFormat + " " + settings.LongTimeFormat, DateTime);
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }
