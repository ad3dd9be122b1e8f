#pragma once
// Facts the window and its privileged helper share: the helper's name, the
// polkit action that lets it run, and the one registry value it may write.

namespace chronalt::privileged {

// The helper program, installed beside the window's executable; pkexec starts
// it as root under the polkit action below (see packaging/).
inline constexpr char kHelperName[] = "chronalt-privileged";
inline constexpr char kPolicyAction[] = "local.chronalt.privileged";

// The time-service program the helper runs the repair verbs with, installed
// beside it; also run directly by a window that has no helper.
inline constexpr char kTimeServiceName[] = "chronalt-timesvc";

// The one registry value the helper writes: the time service's poll interval
// under HKEY_LOCAL_MACHINE, in seconds (REG_DWORD).
inline constexpr char kPollIntervalKey[] =
    "System\\ControlSet001\\Services\\W32Time\\TimeProviders\\NTPClient";
inline constexpr char kPollIntervalValue[] = "SpecialPollInterval";

}  // namespace chronalt::privileged
