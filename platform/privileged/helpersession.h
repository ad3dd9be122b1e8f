#pragma once
// The privileged helper's session with its window: requests are read from
// `in` and answered on `out` (protocol.h) until the window's end closes.
// Clock and interval requests are answered at once (no act waits more than
// half a second on anything another user can hold, so a cancel or the
// window's end is seen within a second); verbs run as children whose output
// is passed on as it comes, several at a time. When the session ends, every
// verb still running is killed and reaped first: nothing the helper started
// outlives it. Single-threaded; rejected input and refused requests are
// logged on standard error with their reason.

#include <string>
#include <vector>

namespace chronalt::privileged {

// What a build of the helper fixes: the time-service program its verbs run
// (an absolute path), and the variables of its own environment that the
// verbs get (a name ending in '*' stands for every name it begins).
struct HelperSetup {
  std::string timeService;
  std::vector<std::string> childVariables;
};

// The installed helper's: the time-service program in the folder it was
// installed in (a build setting), and PATH, LANG, LANGUAGE and LC_* as
// pkexec passed them.
HelperSetup installedSetup();

enum class SessionEnd {
  WindowClosed,  // `in` reached its end: the normal end
  Rejected,      // a request was malformed: the channel cannot be trusted
  ChannelFailed  // reading `in` or writing `out` failed
};

// At most this many verbs run at once; a further one is refused (EAGAIN).
inline constexpr int kMaxRunningVerbs = 8;

SessionEnd runSession(int in, int out, const HelperSetup& setup);

// The helper program's whole run over its standard input and output, as the
// window starts it: a clean start (resource limits reset, signals that would
// end it half way ignored), the check that no one but root (or the user it
// runs as) can change this program or the time-service program, then the
// session. The exit status: 0 when the window closed its end, 1 when the
// channel failed, 2 when a request was rejected, 3 when it refused to run
// from a path others may change.
int serveWindow(const HelperSetup& setup);

}  // namespace chronalt::privileged
