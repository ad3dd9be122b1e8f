#pragma once
// Proleptic Gregorian calendar arithmetic on day numbers counted from
// 1 January 1970 (the well-known era-based conversion), exact over the whole
// 64-bit range the time code uses. One copy for the run time and the time
// zone code alike.

#include <cstdint>

namespace chronalt::rtl {

// Division rounding toward negative infinity (b > 0 or b < 0).
int64_t floorDiv(int64_t a, int64_t b);

bool isLeapYear(int64_t year);
// Month 1..12.
int daysInMonth(int64_t year, int month);

// Days since 1 January 1970 of a date, and back.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);
void civilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day);
// The year of the day on which a moment, in seconds since 1970, falls.
int64_t yearOfSeconds(int64_t seconds);

}  // namespace chronalt::rtl
