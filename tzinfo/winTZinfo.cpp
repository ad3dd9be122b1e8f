#include "tzinfo/winTZinfo.h"

TIME_ZONE_INFORMATION TimeZoneInfo{};

namespace {

// A name field up to its first NUL; all 32 units when it has none.
std::u16string NameOf(const WCHAR (&Field)[32]) {
  std::u16string Name;
  for (size_t i = 0; i < 32 && Field[i] != 0; ++i) Name += static_cast<char16_t>(Field[i]);
  return Name;
}

// The weekday searches look at no more than seven days: a weekday above 6
// (Saturday) matches none of them, and such a rule then has no date part,
// as an occurrence above 5 has none: the result is its time of day alone.
constexpr int SearchDays = 7;

}  // namespace

uint32_t ReadTimeZoneInfo() { return GetTimeZoneInformation(&TimeZoneInfo); }

int32_t GetBias() { return TimeZoneInfo.Bias; }

int32_t GetStandardBias() { return TimeZoneInfo.StandardBias; }

int32_t GetDaylightBias() { return TimeZoneInfo.DaylightBias; }

std::u16string GetStandardName() { return NameOf(TimeZoneInfo.StandardName); }

std::u16string GetDaylightName() { return NameOf(TimeZoneInfo.DaylightName); }

TDateTime GetStandardDate() { return DecodeTransitionDate(TimeZoneInfo.StandardDate); }

TDateTime GetDaylightDate() { return DecodeTransitionDate(TimeZoneInfo.DaylightDate); }

TDateTime DecodeTransitionDate(SYSTEMTIME R) {
  // An absolute rule: its own date and time.
  if (R.wYear != 0)
    return EncodeDate(R.wYear, R.wMonth, R.wDay) +
           EncodeTime(R.wHour, R.wMinute, R.wSecond, R.wMilliseconds);

  // No transition.
  if (R.wMonth == 0) return 0.0;

  // The year of the current local date.
  uint16_t Y = 0, Month = 0, Day = 0;
  DecodeDate(Now(), Y, Month, Day);

  // The month's first day and the first day of the month after it.
  const TDateTime First = EncodeDate(Y, R.wMonth, 1);
  TDateTime Next;
  if (R.wMonth < 12)
    Next = EncodeDate(Y, static_cast<uint16_t>(R.wMonth + 1), 1);
  else
    Next = EncodeDate(static_cast<uint16_t>(Y + 1), 1, 1);
  const TDateTime Last = Next - 1;

  // The weekday searched for, in the 1 = Sunday count of DayOfWeek.
  const int Wanted = R.wDayOfWeek + 1;

  TDateTime D = 0;
  if (R.wDay == 5) {
    // The last such weekday: back from the last day of the month.
    D = Last;
    int Looked = 1;
    while (DayOfWeek(D) != Wanted && Looked < SearchDays) {
      D = D - 1;
      ++Looked;
    }
    if (DayOfWeek(D) != Wanted) D = 0;
  } else if (R.wDay < 5) {
    // The first such weekday, then a week on for each occurrence past the
    // first (occurrence 0 counts as 1).
    D = First;
    int Looked = 1;
    while (DayOfWeek(D) != Wanted && Looked < SearchDays) {
      D = D + 1;
      ++Looked;
    }
    if (DayOfWeek(D) != Wanted)
      D = 0;
    else
      for (int I = 1; I <= R.wDay - 1; ++I) D = D + 7;
  } else {
    // No such occurrence.
    D = 0;
  }

  // The rule's own time of day.
  return D + EncodeTime(R.wHour, R.wMinute, R.wSecond, R.wMilliseconds);
}

std::string BiasToStr(int32_t M) {
  const int32_t H = M / 60;  // truncated toward zero
  const int32_t N = M - 60 * H;
  return Format("%.2d", H) + ":" + Format("%.2d", N);
}

TDateTime GetUTCNow() {
  SYSTEMTIME ST;
  GetSystemTime(&ST);
  return EncodeDate(ST.wYear, ST.wMonth, ST.wDay) +
         EncodeTime(ST.wHour, ST.wMinute, ST.wSecond, ST.wMilliseconds);
}
