// The "Current Settings" page: the time zone labels, filled once per window.

#include <QString>

#include "app/Unit1.h"
#include "tzinfo/winTZinfo.h"

namespace {

// Fills the time zone labels in one pass: ReadTimeZoneInfo is called first and its code picks the
// mode text, then the getters supply the biases, names, change dates and UTC time, turned into
// QString for the labels.
QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TForm1::FillCurrentSettings() {
  const uint32_t Code = ReadTimeZoneInfo();
  switch (Code) {
    case TIME_ZONE_ID_UNKNOWN:
      lblCurrentMode->setText(QStringLiteral("Unknown"));
      break;
    case TIME_ZONE_ID_STANDARD:
      lblCurrentMode->setText(QStringLiteral("Standard Time"));
      break;
    case TIME_ZONE_ID_DAYLIGHT:
      lblCurrentMode->setText(QStringLiteral("Daylight Time"));
      break;
    default:
      // A failed query leaves the mode as it was.
      break;
  }
  // From here on the labels are set whatever the code was, so a failed query keeps only the mode
  // label's old text.
  lblUtcBias->setText(q(BiasToStr(GetBias()) + " hh:mm"));
  lblStdName->setText(QString::fromStdU16String(GetStandardName()));
  lblStdDate->setText(q(DateTimeToStr(GetStandardDate())));
  lblStdBias->setText(q(BiasToStr(GetStandardBias()) + " hh:mm"));
  lblDLname->setText(QString::fromStdU16String(GetDaylightName()));
  lblDlDate->setText(q(DateTimeToStr(GetDaylightDate())));
  lblDlBias->setText(q(BiasToStr(GetDaylightBias()) + " hh:mm"));
  lblSystemUtc->setText(q(DateTimeToStr(GetUTCNow())));
}
