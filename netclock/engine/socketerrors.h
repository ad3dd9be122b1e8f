#pragma once
// The engine's error codes for socket-layer failures: the system's errno and
// resolver results expressed as the classic socket-layer numbers, and the
// description rule every code without a text of its own follows.

#include <cstdint>
#include <string>

namespace netclockengine {

// errno of a failed socket call as a 100xx code; one without a socket-layer
// counterpart as NETCLOCKENGINE_RESULT_SYSTEM_ERROR_BASE + errno.
int32_t SocketErrorFromErrno(int err);
// A getaddrinfo() failure as a 110xx code (or 100xx for EAI_SYSTEM, with errno).
int32_t SocketErrorFromLookup(int eaiCode, int err);
// "Interrupted." for 301, "Out of memory." for 200, else "[code] text" from
// the socket-layer table, or the system's text for a system error, or
// "[code] (no description available)".
std::string DescribeError(int32_t code);

}  // namespace netclockengine
