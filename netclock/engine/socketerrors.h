#pragma once
// The engine's error codes for socket-layer failures: the system's errno and
// resolver results expressed as the classic socket-layer numbers, and the
// description rule every code without a text of its own follows.

#include <cstdint>
#include <string>

namespace netclockengine {

// The socket layer's codes that the engine names in its own logic; the rest
// come from the table of errno values.
enum SocketLayerCode : int32_t {
  kSocketAddressFamilyNotSupported = 10047,
  kSocketConnectionReset = 10054,  // a connected datagram socket's ICMP refusal
  kSocketNoBufferSpace = 10055,
  kHostNotFound = 11001,
  kHostNotFoundTryAgain = 11002,
  kHostLookupNoRecovery = 11003,
  kHostHasNoAddress = 11004,
};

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
