#pragma once
// The privileged helper's start as root: nothing its caller leaves it is
// taken on trust.

#include <string>

#include "platform/privileged/helpersession.h"

namespace chronalt::privileged {

// Resets the resource limits the caller could have set against it: file
// size (none), open files (the kernel's defaults, 1024 and 4096) and core
// files (none: a root process's memory stays off the disk); ignores SIGXFSZ,
// so that a write past a limit still in force fails with EFBIG rather than
// ending the helper half way. A limit it may not reset (run as another user
// than root) is said on standard error and left.
void resetLimits();

// Whether this very program (as /proc/self/exe names it) and the setup's
// time-service program can be changed by no one but root and the user it
// runs as (see posix::trustedPath); `why` says what is wrong otherwise.
bool trustedPrograms(const HelperSetup& setup, std::string& why);

}  // namespace chronalt::privileged
