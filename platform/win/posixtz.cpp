#include "posixtz.h"

#include <algorithm>
#include <cctype>

#include "civildays.h"

namespace chronalt::tz {

using rtl::daysFromCivil;
using rtl::isLeapYear;
using rtl::yearOfSeconds;

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool atEnd() const { return i_ == s_.size(); }
  bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool peekSignOrDigit() const {
    return i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-' || isDigit(s_[i_]));
  }
  bool take(char c) {
    if (!peek(c)) return false;
    ++i_;
    return true;
  }

  // An abbreviation: at least three letters, or <...> of letters, digits,
  // '+' and '-' (at least three of them).
  bool name(std::string& out) {
    size_t start = i_;
    if (take('<')) {
      start = i_;
      while (i_ < s_.size() && (isAlnum(s_[i_]) || s_[i_] == '+' || s_[i_] == '-')) ++i_;
      out.assign(s_.substr(start, i_ - start));
      return take('>') && out.size() >= 3;
    }
    while (i_ < s_.size() && isAlpha(s_[i_])) ++i_;
    out.assign(s_.substr(start, i_ - start));
    return out.size() >= 3;
  }

  // [+-]hh[:mm[:ss]] in seconds, hh at most maxHours.
  bool hms(int maxHours, int32_t& seconds) {
    int sign = 1;
    if (take('-'))
      sign = -1;
    else
      take('+');
    int h = 0, m = 0, sec = 0;
    if (!number(3, h) || h > maxHours) return false;
    if (take(':')) {
      if (!number(2, m) || m > 59) return false;
      if (take(':') && (!number(2, sec) || sec > 59)) return false;
    }
    seconds = sign * ((h * 60 + m) * 60 + sec);
    return true;
  }

  bool date(TransitionRule& rule) {
    using Kind = TransitionRule::Kind;
    if (take('J')) {
      rule.kind = Kind::JulianNoLeap;
      return number(3, rule.day) && rule.day >= 1 && rule.day <= 365;
    }
    if (take('M')) {
      rule.kind = Kind::MonthWeekDay;
      return number(2, rule.month) && rule.month >= 1 && rule.month <= 12 && take('.') &&
             number(1, rule.week) && rule.week >= 1 && rule.week <= 5 && take('.') &&
             number(1, rule.weekday) && rule.weekday <= 6;
    }
    rule.kind = Kind::ZeroBased;
    return number(3, rule.day) && rule.day <= 365;
  }

  bool transition(TransitionRule& rule) {
    if (!date(rule)) return false;
    rule.time = 2 * 3600;
    // Rule times reach +-167 hours in the zone files' extended form.
    return !take('/') || hms(167, rule.time);
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool isAlnum(char c) { return isDigit(c) || isAlpha(c); }

  // One to maxDigits decimal digits.
  bool number(int maxDigits, int& out) {
    out = 0;
    int n = 0;
    while (n < maxDigits && i_ < s_.size() && isDigit(s_[i_])) {
      out = out * 10 + (s_[i_] - '0');
      ++i_;
      ++n;
    }
    return n > 0 && !(i_ < s_.size() && isDigit(s_[i_]));
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

std::optional<PosixTimeZone> parsePosixTimeZone(std::string_view text) {
  PosixTimeZone zone;
  Reader r(text);
  int32_t west = 0;
  // Offsets are written west of Greenwich positive; kept here east positive.
  if (!r.name(zone.standardName) || !r.hms(24, west)) return std::nullopt;
  zone.standardOffset = -west;
  if (r.atEnd()) return zone;

  if (!r.name(zone.daylightName)) return std::nullopt;
  zone.hasDaylight = true;
  zone.daylightOffset = zone.standardOffset + 3600;
  if (r.peekSignOrDigit()) {
    if (!r.hms(24, west)) return std::nullopt;
    zone.daylightOffset = -west;
  }
  if (r.atEnd()) {
    // No rule given: the United States' rule, as the C library assumes.
    zone.start = {TransitionRule::Kind::MonthWeekDay, 0, 3, 2, 0, 2 * 3600};
    zone.end = {TransitionRule::Kind::MonthWeekDay, 0, 11, 1, 0, 2 * 3600};
    return zone;
  }
  if (!r.take(',') || !r.transition(zone.start) || !r.take(',') || !r.transition(zone.end) ||
      !r.atEnd())
    return std::nullopt;
  return zone;
}

int64_t transitionLocalDay(const TransitionRule& rule, int64_t year) {
  using Kind = TransitionRule::Kind;
  const int64_t jan1 = daysFromCivil(year, 1, 1);
  switch (rule.kind) {
    case Kind::JulianNoLeap:
      return jan1 + rule.day - 1 + (isLeapYear(year) && rule.day >= 60 ? 1 : 0);
    case Kind::ZeroBased:
      return jan1 + rule.day;
    case Kind::MonthWeekDay:
      break;
  }
  const int64_t first = daysFromCivil(year, rule.month, 1);
  const int64_t next =
      rule.month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, rule.month + 1, 1);
  // 1 January 1970 was a Thursday (4).
  const int64_t firstWeekday = ((first + 4) % 7 + 7) % 7;
  int64_t day = first + (rule.weekday - firstWeekday + 7) % 7 + 7 * (rule.week - 1);
  while (day >= next) day -= 7;
  return day;
}

int64_t transitionUtc(const TransitionRule& rule, int64_t year, int32_t offsetBefore) {
  return transitionLocalDay(rule, year) * 86400 + rule.time - offsetBefore;
}

bool daylightInForce(const PosixTimeZone& zone, int64_t utcSeconds) {
  if (!zone.hasDaylight) return false;
  // The state after the latest change at or before the moment, looking at the
  // neighbouring years too, since a rule's time can carry a change over New
  // Year. Where a start and an end fall together, daylight time wins: the
  // standard period between them is empty.
  const int64_t year = yearOfSeconds(utcSeconds + zone.standardOffset);
  int64_t latest = INT64_MIN;
  bool daylight = false;
  for (int64_t y = year - 1; y <= year + 1; ++y) {
    const int64_t start = transitionUtc(zone.start, y, zone.standardOffset);
    const int64_t end = transitionUtc(zone.end, y, zone.daylightOffset);
    if (end <= utcSeconds && end > latest) {
      latest = end;
      daylight = false;
    }
    if (start <= utcSeconds && start >= latest) {
      latest = start;
      daylight = true;
    }
  }
  return daylight;
}

}  // namespace chronalt::tz
