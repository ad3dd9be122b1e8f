// The "Current Settings" page: the time zone labels, filled once per window.

#include "app/Unit1.h"
#include "tzinfo/winTZinfo.h"

void TForm1::FillCurrentSettings() {
  const uint32_t Code = ReadTimeZoneInfo();
  switch (Code) {
    case TIME_ZONE_ID_UNKNOWN:
      lblCurrentMode->SetCaption("Unknown");
      break;
    case TIME_ZONE_ID_STANDARD:
      lblCurrentMode->SetCaption("Standard Time");
      break;
    case TIME_ZONE_ID_DAYLIGHT:
      lblCurrentMode->SetCaption("Daylight Time");
      break;
    default:
      // A failed query leaves the mode as it was.
      break;
  }
  lblUtcBias->SetCaption(BiasToStr(GetBias()) + " hh:mm");
  lblStdName->SetCaption(UTF8Encode(GetStandardName()));
  lblStdDate->SetCaption(DateTimeToStr(GetStandardDate()));
  lblStdBias->SetCaption(BiasToStr(GetStandardBias()) + " hh:mm");
  lblDLname->SetCaption(UTF8Encode(GetDaylightName()));
  lblDlDate->SetCaption(DateTimeToStr(GetDaylightDate()));
  lblDlBias->SetCaption(BiasToStr(GetDaylightBias()) + " hh:mm");
  lblSystemUtc->SetCaption(DateTimeToStr(GetUTCNow()));
}
