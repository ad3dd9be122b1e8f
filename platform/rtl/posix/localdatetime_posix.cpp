// The local clock and the locale's formats from the C library: LC_TIME's
// strftime patterns and strftime itself.

#include <langinfo.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/rtl/civildays.h"
#include "platform/rtl/localdatetime.h"

namespace chronalt::rtl {

TDateTime systemNow() {
  // The zone as the system has it now: with TZ unset the C library looks at
  // /etc/localtime again (one stat) and reads it anew once it was replaced or
  // its target changed; with TZ changed it takes the new value. localtime_r
  // alone keeps whatever it read first.
  tzset();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // A leap second (tm_sec 60, in zones that count them) shows as :59.
  return EncodeDate(static_cast<uint16_t>(local.tm_year + 1900),
                    static_cast<uint16_t>(local.tm_mon + 1), static_cast<uint16_t>(local.tm_mday)) +
         EncodeTime(static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                    static_cast<uint16_t>(std::min(local.tm_sec, 59)),
                    static_cast<uint16_t>(ts.tv_nsec / 1'000'000));
}

TFormatSettings systemFormatSettings() {
  TFormatSettings s;
  const char* date = nl_langinfo(D_FMT);
  const char* time = nl_langinfo(T_FMT);
  // A locale without these items gets the POSIX locale's forms.
  s.ShortDateFormat = withWholeYear(date && *date ? date : "%m/%d/%y");
  s.LongTimeFormat = time && *time ? time : "%H:%M:%S";
  return s;
}

namespace {

// One conversion of a strftime pattern: '%', flags, width, an E or O
// modifier, the conversion character.
struct Conversion {
  size_t start = 0, end = 0;
  char modifier = 0;
  char kind = 0;
};

std::vector<Conversion> conversionsOf(std::string_view pattern) {
  std::vector<Conversion> conversions;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    size_t j = i + 1;
    while (j < pattern.size() &&
           std::string_view("_-0^#").find(pattern[j]) != std::string_view::npos)
      ++j;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
    char modifier = 0;
    if (j < pattern.size() && (pattern[j] == 'E' || pattern[j] == 'O')) modifier = pattern[j++];
    if (j == pattern.size()) break;
    conversions.push_back({i, j + 1, modifier, pattern[j]});
    i = j;
  }
  return conversions;
}

}  // namespace

std::string withWholeYear(std::string_view dateFormat) {
  const auto conversions = conversionsOf(dateFormat);
  const auto showsCentury = [](const Conversion& c) { return c.kind == 'C'; };
  if (std::any_of(conversions.begin(), conversions.end(), showsCentury))
    return std::string(dateFormat);
  std::string out;
  size_t copied = 0;
  for (const Conversion& c : conversions) {
    out.append(dateFormat.substr(copied, c.start - copied));
    const std::string_view written = dateFormat.substr(c.start, c.end - c.start);
    if (c.kind == 'y' && c.modifier == 0)
      out.append(written.substr(0, written.size() - 1)).push_back('Y');  // flags and width kept
    else if (c.kind == 'y' && c.modifier == 'O')
      out.append("%OC").append(written);  // the century in the same alternative digits
    else if (c.kind == 'D' && c.modifier == 0)
      out.append("%m/%d/%Y");
    else
      out.append(written);  // %Ey, the year of an era, stays as it is
    copied = c.end;
  }
  out.append(dateFormat.substr(copied));
  return out;
}

}  // namespace chronalt::rtl

std::string FormatDateTime(const std::string& Pattern, TDateTime DateTime) {
  if (Pattern.empty()) return {};
  uint16_t year = 0, month = 0, day = 0;
  DecodeDate(DateTime, year, month, day);
  tm fields{};
  if (year != 0) {
    uint16_t hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(DateTime, hour, minute, second, ms);
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_yday = static_cast<int>(chronalt::rtl::daysFromCivil(year, month, day) -
                                      chronalt::rtl::daysFromCivil(year, 1, 1));
    fields.tm_wday = DayOfWeek(DateTime) - 1;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
  } else {
    fields.tm_year = -1900;  // year 0: an undecodable value shows as zeros
    fields.tm_mday = 0;
  }
  // A TDateTime carries no zone; %Z and %z come out empty and +0000.
  fields.tm_isdst = -1;
  fields.tm_zone = "";

  // strftime reports 0 both for "too small" and for an empty result: grow the
  // buffer a bounded number of times, then take the result as empty.
  std::vector<char> buffer(128);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const size_t n = std::strftime(buffer.data(), buffer.size(), Pattern.c_str(), &fields);
    if (n > 0) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
  return {};
}
