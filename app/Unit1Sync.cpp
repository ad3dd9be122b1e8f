// "&Sync Now".

#include <exception>

#include "app/LogCategories.h"
#include "app/Unit1.h"
#include "netclock/netclock.h"

namespace {

// The memo shows one fixed line whatever the failure; its reason goes to the log.
void WriteSyncFailure(TMemo* Memo, const char* Reason) {
  lcSync.info("Sync Now failed: %s", Reason);
  Memo->Lines()->Clear();
  Memo->Lines()->Add(
      "There was an error that prevented a successful connection to the time server");
}

}  // namespace

void TForm1::Button2Click(TObject*) {
  // Every click aims at the default server, so the one stored with the
  // component is never used. A refusal here (a synchronisation is already
  // under way) is not caught: it reaches the standard error box.
  if (NetClock1) NetClock1->SetTimeServer(chronalt::netclock::defaultTimeServer());
  try {
    // Without the engine the window has no component: the click fails.
    if (!NetClock1) throw ENetClock::CreateCode(-1, "NetClock: Error creating component");
    NetClock1->GetAndSetTime();
    const TDateTime t = Now();
    Memo1->Lines()->Clear();
    Memo1->Lines()->Add("The clock was successfully synchronized to: ");
    Memo1->Lines()->Add(FormatDateTime(FormatSettings().ShortDateFormat, t) + " at " +
                        FormatDateTime(FormatSettings().LongTimeFormat, t));
  } catch (const std::exception& e) {
    WriteSyncFailure(Memo1, e.what());
  } catch (...) {
    WriteSyncFailure(Memo1, "an exception of unknown type");
  }
}
