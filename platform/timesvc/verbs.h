#pragma once
// The five verbs of the time-service helper, standing in for the Windows
// Time service's tools on the repair page:
//
//   stop        stop the time service now
//   unregister  disable the service at boot (and drop our configuration)
//   register    hand it the stored poll interval, enable it at boot
//   start       hand it the stored poll interval, start it now
//   resync      resynchronise the clock from the time sources now
//
// What each verb runs, for systemd-timesyncd (unit systemd-timesyncd.service):
//   stop        systemctl --no-ask-password stop <unit>
//   unregister  systemctl --no-ask-password disable <unit>, then removes
//               /etc/systemd/timesyncd.conf.d/chronalt.conf
//   register    writes that drop-in, then systemctl ... enable <unit>
//   start       writes that drop-in, then systemctl ... start <unit>
//   resync      systemctl ... restart <unit> (a new synchronisation with the
//               configuration re-read), then timedatectl timesync-status
// and for chrony (unit chrony.service or chronyd.service):
//   stop        systemctl --no-ask-password stop <unit>
//   unregister  systemctl --no-ask-password disable <unit>
//   register    systemctl ... enable <unit>, then the poll interval to the
//               running daemon's sources (a note when it does not run)
//   start       systemctl ... start <unit>, then the poll interval to its
//               sources (waiting up to 5 s for the first ones)
//   resync      chronyc refresh (resolve the sources' names again),
//               chronyc burst 4/4, chronyc waitsync 10 0 0 1 (up to about
//               10 s), chronyc makestep, then the poll interval to the sources
// The poll interval reaches chrony as `chronyc minpoll <address> <n>` and
// `chronyc maxpoll <address> <n>` for each server and peer listed by
// `chronyc -n -c sources`: chrony keeps polling limits per source, and its
// configuration has no global directive for them.
//
// Output: what is being done, each command line before it runs, and the
// tools' own output. Exit status: 0 done; the failing tool's status (the verb
// stops at the first failure; 127 when a tool is missing); 1 the drop-in could
// not be written or removed; 2 usage; 3 no service manager; 4 no time service.
//
// Environment, for tests: CHRONALT_TIMESVC_ROOT (root of every system path),
// CHRONALT_HIVE_DIR (the registry hive folder), PATH (where the tools are
// found).

#include <optional>
#include <string_view>

namespace chronalt::timesvc {

enum class Verb { Stop, Unregister, Register, Start, Resync };

constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoServiceManager = 3;
constexpr int kExitNoTimeService = 4;
constexpr int kExitToolMissing = 127;

std::optional<Verb> parseVerb(std::string_view text);
int runVerb(Verb verb);

}  // namespace chronalt::timesvc
