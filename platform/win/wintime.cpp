#include "platform/win/wintime.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/posix/clocklog.h"
#include "platform/rtl/civildays.h"
#include "platform/rtl/sysutils.h"
#include "platform/win/clocksetter.h"
#include "platform/win/timezone.h"

namespace {

thread_local uint32_t lastError = 0;

// Windows' ERROR_INVALID_PARAMETER, for a SYSTEMTIME that names no moment.
constexpr uint32_t kInvalidParameter = 87;

// File times count 100-nanosecond ticks from 1 January 1601.
constexpr int64_t kDays1601To1970 = 134774;
constexpr uint64_t kTicksPerMillisecond = 10'000;

bool validSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 &&
         st.wDay >= 1 && st.wDay <= chronalt::rtl::daysInMonth(st.wYear, st.wMonth) &&
         st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 && st.wMilliseconds <= 999;
}

}  // namespace

uint32_t GetTimeZoneInformation(TIME_ZONE_INFORMATION* lpTimeZoneInformation) {
  if (lpTimeZoneInformation == nullptr) return TIME_ZONE_ID_INVALID;
  const auto zone = chronalt::tz::processTimeZone();
  if (!zone) return TIME_ZONE_ID_INVALID;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return chronalt::tz::toTimeZoneInformation(*zone, now.tv_sec, *lpTimeZoneInformation);
}

void GetSystemTime(SYSTEMTIME* lpSystemTime) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t days = chronalt::rtl::floorDiv(now.tv_sec, 86400);
  const int64_t secondOfDay = now.tv_sec - days * 86400;
  int64_t y = 0, m = 0, d = 0;
  chronalt::rtl::civilFromDays(days, y, m, d);
  lpSystemTime->wYear = static_cast<uint16_t>(y);
  lpSystemTime->wMonth = static_cast<uint16_t>(m);
  lpSystemTime->wDayOfWeek = static_cast<uint16_t>(((days + 4) % 7 + 7) % 7);
  lpSystemTime->wDay = static_cast<uint16_t>(d);
  lpSystemTime->wHour = static_cast<uint16_t>(secondOfDay / 3600);
  lpSystemTime->wMinute = static_cast<uint16_t>(secondOfDay / 60 % 60);
  lpSystemTime->wSecond = static_cast<uint16_t>(secondOfDay % 60);
  lpSystemTime->wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1'000'000);
}

bool SetSystemTime(const SYSTEMTIME* lpSystemTime) {
  if (lpSystemTime == nullptr || !validSystemTime(*lpSystemTime)) {
    lastError = kInvalidParameter;
    return false;
  }
  const SYSTEMTIME& st = *lpSystemTime;
  // wDayOfWeek is ignored, as Windows does.
  const int64_t days = chronalt::rtl::daysFromCivil(st.wYear, st.wMonth, st.wDay);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond);
  ts.tv_nsec = static_cast<long>(st.wMilliseconds) * 1'000'000;
  // Without the right to set the clock, a connected privileged helper sets it.
  std::optional<int> error;
  const chronalt::win::PrivilegedClockSetter helper = chronalt::win::privilegedClockSetter();
  if (helper && !chronalt::win::mayChangeClock()) error = helper(ts);
  // Set here: the setting goes to the system log, as the helper logs its own.
  if (!error) {
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);
    error = clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
    chronalt::posix::logClockSetting(before, ts, getuid(), *error);
  }
  if (*error != 0) {
    lastError = static_cast<uint32_t>(*error);
    return false;
  }
  return true;
}

uint32_t GetLastError() { return lastError; }

void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

void RaiseLastOSError() {
  const uint32_t code = GetLastError();
  throw EOSError(code, Format("System Error.  Code: %u.%s%s", code, sLineBreak,
                              std::strerror(static_cast<int>(code))));
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime) {
  if (lpSystemTime == nullptr || lpFileTime == nullptr || !validSystemTime(*lpSystemTime)) {
    lastError = kInvalidParameter;
    return 0;
  }
  const SYSTEMTIME& st = *lpSystemTime;
  const int64_t days = chronalt::rtl::daysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
  const int64_t ms =
      ((days * 24 + st.wHour) * 60 + st.wMinute) * 60000 + st.wSecond * 1000 + st.wMilliseconds;
  const uint64_t ticks = static_cast<uint64_t>(ms) * kTicksPerMillisecond;
  lpFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
  lpFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return 1;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime) {
  if (lpFileTime == nullptr || lpSystemTime == nullptr) {
    lastError = kInvalidParameter;
    return 0;
  }
  const uint64_t ticks = (uint64_t{lpFileTime->dwHighDateTime} << 32) | lpFileTime->dwLowDateTime;
  const int64_t ms = static_cast<int64_t>(ticks / kTicksPerMillisecond);
  const int64_t days = ms / 86'400'000;
  const int64_t msOfDay = ms % 86'400'000;
  int64_t y = 0, m = 0, d = 0;
  chronalt::rtl::civilFromDays(days - kDays1601To1970, y, m, d);
  lpSystemTime->wYear = static_cast<uint16_t>(y);
  lpSystemTime->wMonth = static_cast<uint16_t>(m);
  lpSystemTime->wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1 January 1601: a Monday
  lpSystemTime->wDay = static_cast<uint16_t>(d);
  lpSystemTime->wHour = static_cast<uint16_t>(msOfDay / 3'600'000);
  lpSystemTime->wMinute = static_cast<uint16_t>(msOfDay / 60'000 % 60);
  lpSystemTime->wSecond = static_cast<uint16_t>(msOfDay / 1000 % 60);
  lpSystemTime->wMilliseconds = static_cast<uint16_t>(msOfDay % 1000);
  return 1;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
  if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
    lastError = kInvalidParameter;
    return 0;
  }
  // The zone is looked at again: the system's may have changed since.
  tzset();
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const uint64_t ticks = (uint64_t{lpFileTime->dwHighDateTime} << 32) | lpFileTime->dwLowDateTime;
  const uint64_t shifted =
      ticks + static_cast<uint64_t>(int64_t{local.tm_gmtoff} * 1000 * kTicksPerMillisecond);
  lpLocalFileTime->dwLowDateTime = static_cast<DWORD>(shifted);
  lpLocalFileTime->dwHighDateTime = static_cast<DWORD>(shifted >> 32);
  return 1;
}

uint32_t GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
  return static_cast<uint32_t>(ms);
}
