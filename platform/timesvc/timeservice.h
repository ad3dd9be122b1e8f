#pragma once
// What the time-service helper knows about the machine's time service: which
// one is installed, and how the stored poll interval maps onto its limits.
//
// Every system path is taken below a root folder, "/" normally. Tests point
// it elsewhere with the environment variable CHRONALT_TIMESVC_ROOT.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronalt::timesvc {

// The interval used when none is stored, or the stored one is not positive.
constexpr int32_t kDefaultPollInterval = 604800;

enum class ServiceKind { Timesyncd, Chrony };

struct TimeService {
  ServiceKind kind;
  std::string unit;  // "systemd-timesyncd.service", "chrony.service" or "chronyd.service"
  std::string name() const {
    return kind == ServiceKind::Timesyncd ? "systemd-timesyncd" : "chrony";
  }
};

// The root folder: CHRONALT_TIMESVC_ROOT when set and not empty (and the
// program is not set-id), else "/".
std::string systemRoot();
// `path` (absolute) below `root`.
std::string underRoot(const std::string& root, std::string_view path);

// systemd runs as the service manager (it creates /run/systemd/system at boot).
bool serviceManagerRunning(const std::string& root);

// The time service whose unit file is installed: systemd-timesyncd, else
// chrony. When both are, the one enabled wins, systemd-timesyncd on a tie.
std::optional<TimeService> detectTimeService(const std::string& root);

// systemd-timesyncd: the interval becomes both PollIntervalMinSec and
// PollIntervalMaxSec (a fixed interval), raised to the service's minimum of
// 16 s. The drop-in file and its text:
constexpr int32_t kTimesyncdMinPoll = 16;
int32_t timesyncdPollSeconds(int32_t interval);
constexpr std::string_view kTimesyncdDropIn = "/etc/systemd/timesyncd.conf.d/chronalt.conf";
std::string timesyncdDropInText(int32_t interval);

// chrony: polling is set per time source as a power of two seconds; the
// interval becomes both minpoll and maxpoll, the nearest power of two
// (log2 rounded to nearest), at most chrony's limit of 24 (about 194 days).
constexpr int kChronyMaxPoll = 24;
int chronyPollExponent(int32_t interval);

// The addresses of the NTP servers and peers in `chronyc -n -c sources`
// output (reference clocks are left out).
std::vector<std::string> chronySourceAddresses(std::string_view csv);

// Replaces `path` with `text` atomically (temporary file, fsync, rename),
// creating its folder; world-readable. Throws std::system_error.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace chronalt::timesvc
