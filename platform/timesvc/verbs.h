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
// own output and the outcome. Exit status: 0 done; the program's own
// failures below, in the range of sysexits.h (64 to 78); else the failing
// tool's status (the verb stops at the first failure), where one of the
// range becomes 1, so that a tool's status never reads as one of ours.
//
// Environment, for tests: CHRONALT_TIMESVC_ROOT (root of every system path),
// CHRONALT_HIVE_DIR (the registry hive folder), PATH (where the tools are
// found).

#include "platform/shared/servicefacts.h"

namespace chronalt::timesvc {

using shared::Verb;

// The program's own failures, each with the sysexits.h meaning it takes.
constexpr int kExitUsage = 64;             // EX_USAGE: no verb, or an unknown one
constexpr int kExitNoTimeService = 69;     // EX_UNAVAILABLE: neither timesyncd nor chrony installed
constexpr int kExitNoServiceManager = 71;  // EX_OSERR: systemd does not run
constexpr int kExitToolMissing = 72;       // EX_OSFILE: a tool is not installed
constexpr int kExitWriteFailed = 73;       // EX_CANTCREAT: the configuration not written or removed
constexpr int kExitNotRunning = 75;        // EX_TEMPFAIL: resync: the service does not run
constexpr int kExitNoAnswer = 76;          // EX_PROTOCOL: resync: no time server answered in time
constexpr int kExitSoftware = 70;          // EX_SOFTWARE: an error of the program itself
constexpr int kExitOtherTimeService = 78;  // EX_CONFIG: the time service here is another one

// A failing tool's status as this program passes it on: one that falls in
// the range of the program's own becomes 1.
constexpr int passedThrough(int toolStatus) {
  return toolStatus >= kExitUsage && toolStatus <= kExitOtherTimeService ? 1 : toolStatus;
}

// How long "resync" waits for an answer, and how often it says it waits.
constexpr int kSyncWaitSeconds = 15;
constexpr int kSyncProgressSeconds = 3;

int runVerb(Verb verb);

}  // namespace chronalt::timesvc
