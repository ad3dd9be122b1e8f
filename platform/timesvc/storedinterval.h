#pragma once

#include <cstdint>

namespace chronalt::timesvc {

// SpecialPollInterval from the registry hive (HKEY_LOCAL_MACHINE
// "System\ControlSet001\Services\W32Time\TimeProviders\NTPClient"). Missing,
// unreadable or not positive: kDefaultPollInterval, with `stored` false.
int32_t readStoredPollInterval(bool& stored);

}  // namespace chronalt::timesvc
