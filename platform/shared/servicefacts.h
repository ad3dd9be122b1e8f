#pragma once
// Facts that the window, the poll interval store, the privileged helper, the
// time-service program and the package must agree on, kept in one place.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace chronalt::shared {

// The stored poll interval: the time service's value under
// HKEY_LOCAL_MACHINE, in seconds (REG_DWORD), and the interval that holds
// when none can be read (a week).
inline constexpr char kPollIntervalKey[] =
    "System\\ControlSet001\\Services\\W32Time\\TimeProviders\\NTPClient";
inline constexpr char kPollIntervalValue[] = "SpecialPollInterval";
inline constexpr int32_t kDefaultPollInterval = 604800;

// The programs installed beside the window's executable: the time-service
// program the repair steps run, and the privileged helper that pkexec starts
// as root under the polkit action named here (packaging/ reads both names
// from this file).
inline constexpr char kTimeServiceName[] = "chronalt-timesvc";
inline constexpr char kHelperName[] = "chronalt-privileged";
inline constexpr char kPolicyAction[] = "local.chronalt.privileged";

// The time-service program's verbs, one per repair step, and their words on
// its command line and in the helper's requests.
enum class Verb { Stop, Unregister, Register, Start, Resync };

inline constexpr std::pair<Verb, std::string_view> kVerbWords[] = {
    {Verb::Stop, "stop"},   {Verb::Unregister, "unregister"}, {Verb::Register, "register"},
    {Verb::Start, "start"}, {Verb::Resync, "resync"},
};

constexpr std::string_view verbWord(Verb verb) {
  for (const auto& [v, word] : kVerbWords) {
    if (v == verb) return word;
  }
  return {};
}

constexpr std::optional<Verb> verbFromWord(std::string_view word) {
  for (const auto& [v, w] : kVerbWords) {
    if (w == word) return v;
  }
  return std::nullopt;
}

}  // namespace chronalt::shared
