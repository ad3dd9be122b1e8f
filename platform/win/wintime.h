#pragma once
// Windows-shaped time functions over the Linux clock and time zone data.

#include <cstdint>

#include "platform/win/wintypes.h"

struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;  // 0 = Sunday .. 6 = Saturday
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};

struct TIME_ZONE_INFORMATION {
  int32_t Bias;  // minutes; UTC = local time + bias
  char16_t StandardName[32];
  SYSTEMTIME StandardDate;
  int32_t StandardBias;
  char16_t DaylightName[32];
  SYSTEMTIME DaylightDate;
  int32_t DaylightBias;
};

constexpr uint32_t TIME_ZONE_ID_UNKNOWN = 0;
constexpr uint32_t TIME_ZONE_ID_STANDARD = 1;
constexpr uint32_t TIME_ZONE_ID_DAYLIGHT = 2;
constexpr uint32_t TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// The process's time zone (TZ as a POSIX rule or zone name, else
// /etc/localtime, read afresh) as a Windows record of the current local year;
// the result says which time is in force now (UNKNOWN for a year without a
// change of offset). See chronalt::tz::toTimeZoneInformation.
uint32_t GetTimeZoneInformation(TIME_ZONE_INFORMATION* lpTimeZoneInformation);

// The current UTC, to the millisecond.
void GetSystemTime(SYSTEMTIME* lpSystemTime);
// Sets the system clock (clock_settime on CLOCK_REALTIME; without the right
// to, through the privileged clock setter of clocksetter.h when one is
// installed). A setting made here, and its refusal, go to the system log
// with this process's user (posix::logClockSetting). On failure returns
// false and leaves the errno as the thread's last error.
bool SetSystemTime(const SYSTEMTIME* lpSystemTime);
// The calling thread's last error number (an errno value) from the stand-ins
// that set one.
uint32_t GetLastError();
void SetLastError(DWORD dwErrCode);

// 100-nanosecond intervals since 1 January 1601 UTC.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
// False (ERROR_INVALID_PARAMETER as the last error) for a SYSTEMTIME that
// names no moment; its day of the week is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// Fills in the day of the week too.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
// Adds the offset from UTC in force now in the process's time zone (TZ,
// else /etc/localtime, looked at afresh), whatever the moment converted.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);

// Milliseconds of CLOCK_MONOTONIC, wrapping at 2^32.
uint32_t GetTickCount();
