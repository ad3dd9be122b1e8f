// The poll interval editor on the "Synchronization Interval" page. The held
// poll interval (seconds) lives in edInterval's Tag; the box shows it in the
// unit picked in cboInterval.

#include <limits>
#include <optional>

#include "app/LogCategories.h"
#include "app/Unit1.h"
#include "platform/forms/strtoint.h"
#include "platform/shared/servicefacts.h"

namespace {

using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

// Seconds per unit, by the index of the unit in cboInterval.
std::optional<int32_t> UnitFactor(int ItemIndex) {
  switch (ItemIndex) {
    case 0:
      return 1;
    case 1:
      return 60;
    case 2:
      return 3600;
    case 3:
      return 86400;
    default:
      return std::nullopt;
  }
}

}  // namespace

void TForm1::edIntervalKeyPress(TObject*, char16_t& Key) {
  if ((Key >= u'A' && Key <= u'Z') || (Key >= u'a' && Key <= u'z')) Key = 0;
}

void TForm1::edIntervalExit(TObject*) {
  const std::string Text = edInterval->Text();
  const std::optional<int32_t> Typed = chronalt::forms::parseInteger(UTF8Decode(Text));
  if (!Typed) {
    lcInterval.info("Ignored: the text \"%s\" is not a whole number", Text.c_str());
    return;
  }
  const std::optional<int32_t> Factor = UnitFactor(cboInterval->ItemIndex());
  if (!Factor) return;
  // A figure whose seconds do not fit the held 32-bit value is refused like
  // one that does not parse: the held value stays as it was.
  const int64_t Seconds = int64_t{*Typed} * *Factor;
  if (Seconds < std::numeric_limits<int32_t>::min() ||
      Seconds > std::numeric_limits<int32_t>::max()) {
    lcInterval.info("Ignored: %d units are %lld seconds, which the held 32-bit value cannot take",
                    *Typed, static_cast<long long>(Seconds));
    return;
  }
  edInterval->Tag = static_cast<int32_t>(Seconds);
}

void TForm1::cboIntervalChange(TObject*) {
  const std::optional<int32_t> Factor = UnitFactor(cboInterval->ItemIndex());
  if (!Factor) return;
  // Integer division truncates toward zero: -90 seconds show as -1 minute.
  const int32_t Held = static_cast<int32_t>(edInterval->Tag);
  edInterval->SetText(IntToStr(Held / *Factor));
}

void TForm1::btnApplyClick(TObject*) {
  WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue,
                  static_cast<int32_t>(edInterval->Tag));
}
