#pragma once

#include <cstdint>
#include <optional>

namespace chronalt::timesvc {

// SpecialPollInterval from the registry hive (HKEY_LOCAL_MACHINE
// "System\ControlSet001\Services\W32Time\TimeProviders\NTPClient"). None
// when it is missing, unreadable or not positive: the window shows its
// default then, and the time service keeps its own settings.
std::optional<int32_t> readStoredPollInterval();

}  // namespace chronalt::timesvc
