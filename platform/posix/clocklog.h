#pragma once
// The system log's record of a setting of the system clock, written by
// whoever sets it (the privileged helper, or the program run as root): the
// time before, the time set, the user who asked, and the outcome. Facility
// authpriv, where pkexec and sudo record what they run as root; a step at
// notice level, a refusal at warning level. Any thread.

#include <sys/types.h>

#include <ctime>

namespace chronalt::posix {

// `error`: 0 when the clock was set, else the errno of the refusal.
void logClockSetting(const timespec& before, const timespec& target, uid_t requester, int error);

}  // namespace chronalt::posix
