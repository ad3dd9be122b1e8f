#pragma once
// The privileged helper's session with its window: requests are read from
// `in` and answered on `out` (protocol.h) until the window's end closes.
// Clock and interval requests are answered at once; verbs run as children
// whose output is passed on as it comes, several at a time. When the session
// ends, every verb still running is killed and reaped first: nothing the
// helper started outlives it. Single-threaded; rejected input and refused
// requests are logged on standard error with their reason.

namespace chronalt::privileged {

enum class SessionEnd {
  WindowClosed,  // `in` reached its end: the normal end
  Rejected,      // a request was malformed: the channel cannot be trusted
  ChannelFailed  // reading `in` or writing `out` failed
};

// At most this many verbs run at once; a further one is refused (EAGAIN).
inline constexpr int kMaxRunningVerbs = 8;

SessionEnd runSession(int in, int out);

// The helper program's whole run over its standard input and output, as the
// window starts it: a clean process state, the session, and the exit status
// (0 when the window closed its end, 1 when the channel failed, 2 when a
// request was rejected).
int serveWindow();

}  // namespace chronalt::privileged
