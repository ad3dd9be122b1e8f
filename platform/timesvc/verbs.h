#pragma once
// The five verbs of the time-service helper, standing in for the Windows
// Time service's tools on the repair page:
//
//   stop        stop the time service now
//   unregister  disable the service at boot and drop the configuration
//               written here (the running service keeps its settings until
//               it next starts)
//   register    write the stored poll interval into the service's
//               configuration, enable it at boot
//   start       the same configuration, then start the service; a running
//               one whose settings differ is restarted (timesyncd) or given
//               them at once (chrony)
//   resync      the same configuration, then a new measurement from the
//               time servers now, waited for (at most kSyncWaitSeconds) and
//               reported: server, offset, whether the clock could be set
//
// The service is the one that runs, else the one enabled at boot, else the
// one installed (see chooseTimeService). Its configuration:
//   systemd-timesyncd  /etc/systemd/timesyncd.conf.d/chronalt.conf with
//                      PollIntervalMaxSec (and PollIntervalMinSec when the
//                      interval is below timesyncd's default minimum)
//   chrony             /etc/systemd/system/<unit>.d/chronalt.conf, whose
//                      start-up sets minpoll = maxpoll on every source; a
//                      running chronyd also gets them through chronyc
// With no interval stored, the file is removed and the service keeps its
// own settings. Files are written atomically, folders 0755 and files 0644.
//
// Output: what is being done, each command line before it runs, the tools'
// own output and the outcome. Exit status: 0 done; the failing tool's status
// (the verb stops at the first failure; 127 when a tool is missing); the
// codes below otherwise.
//
// Environment, for tests: CHRONALT_TIMESVC_ROOT (root of every system path),
// CHRONALT_HIVE_DIR (the registry hive folder), PATH (where the tools are
// found).

#include "servicefacts.h"

namespace chronalt::timesvc {

using shared::Verb;

constexpr int kExitWriteFailed = 1;       // the configuration could not be written or removed
constexpr int kExitUsage = 2;             // no verb, or an unknown one
constexpr int kExitNoServiceManager = 3;  // systemd does not run
constexpr int kExitNoTimeService = 4;     // neither systemd-timesyncd nor chrony is installed
constexpr int kExitOtherTimeService = 5;  // the time service here is another one
constexpr int kExitNotRunning = 6;        // resync: the service does not run
constexpr int kExitNoAnswer = 7;          // resync: no time server answered in time
constexpr int kExitToolMissing = 127;

// How long "resync" waits for an answer, and how often it says it waits.
constexpr int kSyncWaitSeconds = 15;
constexpr int kSyncProgressSeconds = 3;

int runVerb(Verb verb);

}  // namespace chronalt::timesvc
