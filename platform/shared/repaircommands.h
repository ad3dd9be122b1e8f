#pragma once
// What each of the repair page's five steps runs, per system.
//
// Windows: the Windows Time service's own command lines, each run as it
// stands (net and w32tm.exe found as Windows finds a program named without a
// path). Linux: the verb given to the time-service program (kTimeServiceName,
// servicefacts.h), whose command line is that program's path and the verb.

#include "platform/shared/servicefacts.h"

namespace chronalt::shared {

#ifdef _WIN32
using RepairCommand = const char*;
inline constexpr RepairCommand kStopServiceCommand = "net stop w32time";
inline constexpr RepairCommand kUnregisterCommand = "w32tm.exe /unregister";
inline constexpr RepairCommand kRegisterCommand = "w32tm.exe /register";
inline constexpr RepairCommand kStartServiceCommand = "net start w32time";
inline constexpr RepairCommand kSyncCommand = "w32tm.exe /resync /rediscover";
#else
using RepairCommand = Verb;
inline constexpr RepairCommand kStopServiceCommand = Verb::Stop;
inline constexpr RepairCommand kUnregisterCommand = Verb::Unregister;
inline constexpr RepairCommand kRegisterCommand = Verb::Register;
inline constexpr RepairCommand kStartServiceCommand = Verb::Start;
inline constexpr RepairCommand kSyncCommand = Verb::Resync;
#endif

}  // namespace chronalt::shared
