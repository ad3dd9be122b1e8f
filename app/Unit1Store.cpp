// The poll interval store: the time service's SpecialPollInterval in the
// system hive. A registry wrapper lives for one read or write only.

#include "app/LogCategories.h"
#include "app/SystemParts.h"
#include "app/Unit1.h"
#include "platform/shared/servicefacts.h"

using chronalt::shared::kDefaultPollInterval;
using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

int32_t ReadRegInteger(HKEY RootKey, const std::string& Key, const std::string& Name) {
  try {
    TRegistry Reg(KEY_ALL_ACCESS);
    Reg.RootKey = RootKey;
    Reg.OpenKeyReadOnly(Key);
    return Reg.ReadInteger(Name);
  } catch (const std::exception& e) {
    // Missing key or value, another type, no access: all read as 0.
    lcStore.info("Reading %s\\%s failed, read as 0: %s", Key.c_str(), Name.c_str(), e.what());
    return 0;
  }
}

void WriteRegInteger(HKEY RootKey, const std::string& Key, const std::string& Name, int32_t Value) {
  TRegistry Reg(KEY_ALL_ACCESS);
  Reg.RootKey = RootKey;
  Reg.OpenKey(Key, true);
  try {
    Reg.WriteInteger(Name, Value);
  } catch (const std::exception& e) {
    lcStore.info("Writing %s\\%s failed: %s", Key.c_str(), Name.c_str(), e.what());
    chronalt::app::writeRefused(RootKey, Key, Name, Value);
  }
  Reg.CloseKey();
}

int32_t TForm1::ReadPollInterval() {
  const int32_t Interval = ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue);
  if (Interval >= 1) return Interval;
  lcStore.info("Stored poll interval %d is not usable: the default %d is used", Interval,
               kDefaultPollInterval);
  return kDefaultPollInterval;
}
