#include "storedinterval.h"

#include "registry.h"
#include "timeservice.h"

namespace chronalt::timesvc {

int32_t readStoredPollInterval(bool& stored) {
  stored = false;
  try {
    TRegistry registry(KEY_READ);
    registry.RootKey = HKEY_LOCAL_MACHINE;
    if (registry.OpenKeyReadOnly(
            "System\\ControlSet001\\Services\\W32Time\\TimeProviders\\NTPClient")) {
      int32_t value = registry.ReadInteger("SpecialPollInterval");
      if (value > 0) {
        stored = true;
        return value;
      }
    }
  } catch (const Exception&) {
    // A value that cannot be read counts as none stored.
  }
  return kDefaultPollInterval;
}

}  // namespace chronalt::timesvc
