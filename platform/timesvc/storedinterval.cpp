#include "platform/timesvc/storedinterval.h"

#include "platform/registry/registry.h"
#include "platform/shared/servicefacts.h"

namespace chronalt::timesvc {

std::optional<int32_t> readStoredPollInterval() {
  try {
    TRegistry registry(KEY_READ);
    registry.RootKey = HKEY_LOCAL_MACHINE;
    if (registry.OpenKeyReadOnly(shared::kPollIntervalKey)) {
      int32_t value = registry.ReadInteger(shared::kPollIntervalValue);
      if (value > 0) return value;
    }
  } catch (const Exception&) {
    // A value that cannot be read counts as none stored.
  }
  return std::nullopt;
}

}  // namespace chronalt::timesvc
