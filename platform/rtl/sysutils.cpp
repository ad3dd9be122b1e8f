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

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at text[i], advancing i past it; a sequence that
// is cut short, overlong, a surrogate or beyond U+10FFFF gives U+FFFD and
// leaves i after its longest valid-looking prefix.
char32_t nextCodePoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t cp = 0;
  // The second byte's range rules out overlong forms and surrogates early.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    if (i >= text.size() || byte(i) < low || byte(i) > high) return kReplacement;
    cp = (cp << 6) | (byte(i++) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

}  // namespace

std::u16string UTF8Decode(std::string_view Text) {
  std::u16string result;
  result.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    const char32_t cp = nextCodePoint(Text, i);
    if (cp < 0x10000) {
      result += static_cast<char16_t>(cp);
    } else {
      result += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      result += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return result;
}

std::string UTF8Encode(std::u16string_view Text) {
  std::string result;
  result.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    char32_t cp = Text[i];
    const bool high = cp >= 0xD800 && cp <= 0xDBFF;
    if (high && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      result += static_cast<char>(cp);
    } else if (cp < 0x800) {
      result += static_cast<char>(0xC0 | (cp >> 6));
      result += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      result += static_cast<char>(0xE0 | (cp >> 12));
      result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (cp >> 18));
      result += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return result;
}
