#pragma once
// What the time-service helper knows about the machine's time service: which
// one runs, and how the stored poll interval maps onto its settings.
//
// Every system path is taken below a root folder, "/" normally. Tests point
// it elsewhere with the environment variable CHRONALT_TIMESVC_ROOT.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronalt::timesvc {

enum class ServiceKind { Timesyncd, Chrony, Other };

// How far a unit is in use, the most telling first.
enum class UnitUse { Active, Enabled, Installed, Masked };

struct TimeService {
  ServiceKind kind;
  std::string unit;  // the unit's own name, e.g. "chrony.service"
  std::string name;  // "systemd-timesyncd", "chrony", "ntpsec"...
  UnitUse use;
};

// The time services' units asked about, the ones managed here first.
struct KnownUnit {
  const char* unit;
  ServiceKind kind;
  const char* name;
};
inline constexpr KnownUnit kKnownUnits[] = {
    {"systemd-timesyncd.service", ServiceKind::Timesyncd, "systemd-timesyncd"},
    {"chrony.service", ServiceKind::Chrony, "chrony"},
    {"chronyd.service", ServiceKind::Chrony, "chrony"},
    {"ntpsec.service", ServiceKind::Other, "ntpsec"},
    {"ntp.service", ServiceKind::Other, "ntp"},
    {"ntpd.service", ServiceKind::Other, "ntpd"},
    {"openntpd.service", ServiceKind::Other, "openntpd"},
};

// The properties `systemctl show` is asked for, for every known unit.
inline constexpr char kUnitProperties[] = "Id,LoadState,ActiveState,UnitFileState";

// The root folder: CHRONALT_TIMESVC_ROOT when set and not empty (and the
// program is not set-id), else "/".
std::string systemRoot();
// `path` (absolute) below `root`.
std::string underRoot(const std::string& root, std::string_view path);

// systemd runs as the service manager (it creates /run/systemd/system at boot).
bool serviceManagerRunning(const std::string& root);

// The machine's time service from `systemctl show` of kKnownUnits (blocks in
// that order): the one that is active, else enabled, else installed; among
// equals the first in kKnownUnits. None when no known unit is loaded.
std::optional<TimeService> chooseTimeService(std::string_view showOutput);

// A property of one `systemctl show` or `timedatectl show-timesync` block.
std::string propertyValue(std::string_view block, std::string_view name);

// systemd-timesyncd: the stored interval is the longest poll interval,
// raised to the shortest the service accepts and lowered to the longest
// Chronalt hands any service (chrony's limit, 2^24 s, about 194 days); the
// shortest poll interval stays the service's default unless the stored one
// is shorter still.
constexpr int32_t kTimesyncdMinPoll = 16;
constexpr int32_t kTimesyncdMaxPoll = 1 << 24;
constexpr int32_t kTimesyncdDefaultMinPoll = 32;
struct TimesyncdPoll {
  int32_t maxSeconds;
  std::optional<int32_t> minSeconds;
};
TimesyncdPoll timesyncdPoll(int32_t interval);
constexpr std::string_view kTimesyncdDropIn = "/etc/systemd/timesyncd.conf.d/chronalt.conf";
std::string timesyncdDropInText(int32_t interval);

// chrony: polling is set per time source, as a power of two seconds; the
// interval becomes both minpoll and maxpoll, log2 rounded to nearest, no
// less than 2^6 = 64 s (chrony's own default minimum, which public servers
// expect clients to respect) and no more than chrony's limit of 2^24 s.
constexpr int kChronyMinPoll = 6;
constexpr int kChronyMaxPoll = 24;
int chronyPollExponent(int32_t interval);
// A drop-in of the chrony unit that sets it on every source each time the
// daemon starts (chrony's configuration has no global poll setting).
std::string chronyDropInPath(const std::string& unit);
std::string chronyDropInText(int32_t interval);

// The addresses (or ID#... of sources not resolved yet) of the NTP servers
// and peers in `chronyc -n -c sources -a` output; reference clocks are left
// out.
std::vector<std::string> chronySourceAddresses(std::string_view csv);

// A systemd time span as `show` prints it ("1w 2d 3h", "34min 8s", "500ms",
// "0"): its whole seconds. None when it does not parse.
std::optional<int64_t> timeSpanSeconds(std::string_view text);

// Replaces `path` with `text` atomically (temporary file, fsync, rename),
// creating missing folders with mode 0755 and the file with 0644 whatever
// the umask: the services read their configuration as their own users.
// Throws std::system_error.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace chronalt::timesvc
