#pragma once
// The program's only access to the time zone settings.

#include <cstdint>
#include <string>

#include "platform/api/windows.h"
#include "platform/rtl/sysutils.h"

// Zero at program start, overwritten whole by each ReadTimeZoneInfo.
extern TIME_ZONE_INFORMATION TimeZoneInfo;

uint32_t ReadTimeZoneInfo();
int32_t GetBias();
int32_t GetStandardBias();
int32_t GetDaylightBias();
std::u16string GetStandardName();
std::u16string GetDaylightName();
TDateTime GetStandardDate();
TDateTime GetDaylightDate();
TDateTime DecodeTransitionDate(SYSTEMTIME R);
std::string BiasToStr(int32_t M);
TDateTime GetUTCNow();
