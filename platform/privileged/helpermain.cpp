// chronalt-privileged: the window's privileged helper, started through
// pkexec right after the window opens. It sets the clock, stores the poll
// interval and runs the time-service verbs for the window, over its standard
// input and output, and ends when the window's end closes.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helpersession.h"

namespace {

enum ExitStatus { kExitDone = 0, kExitChannelFailed = 1, kExitRejected = 2 };

}  // namespace

int main() {
  // A window that goes away mid-reply ends the session, not the process
  // with its verbs still running.
  signal(SIGPIPE, SIG_IGN);
  // What it writes are system files that every user reads.
  umask(022);
  if (chdir("/") != 0) return kExitChannelFailed;
  switch (chronalt::privileged::runSession(STDIN_FILENO, STDOUT_FILENO)) {
    case chronalt::privileged::SessionEnd::WindowClosed:
      return kExitDone;
    case chronalt::privileged::SessionEnd::Rejected:
      return kExitRejected;
    case chronalt::privileged::SessionEnd::ChannelFailed:
      return kExitChannelFailed;
  }
  return kExitChannelFailed;
}
