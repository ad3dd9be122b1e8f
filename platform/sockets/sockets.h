#pragma once
// What the time engine needs of the socket layer beyond the calls that
// Winsock and BSD sockets share: a datagram socket that no child process
// inherits, name lookups, address texts, reading a datagram together with
// the address it was sent to, and the traffic class of a connected socket.
// Winsock 2.2 on Windows, where what came after Windows 2000 is looked up at
// run time; BSD sockets on Linux. Failures are the socket layer's codes
// (WSAGetLastError's numbers). Any thread, unless a function says otherwise.

#include <cstdint>
#include <string>

#include "platform/api/windows.h"

namespace chronalt::sockets {

// Looks up the socket layer's optional functions (the address-information
// resolver of Windows XP and later). Once, at the engine's load, before any
// other function here is called.
void BindOptionalFunctions();

// A UDP socket of the family (AF_INET or AF_INET6), or INVALID_SOCKET with
// the socket error.
SOCKET OpenDatagramSocket(int family);

// A dotted address as it is; any other name through the system's blocking
// host lookup, its first address. 0, or the lookup's code (11001 host not
// found, 11002 try again, 11003 no recovery, 11004 no address).
int LookupIPv4(const std::string& name, in_addr& address);
// Through the address-information resolver; 10047 where the system has none.
int LookupIPv6(const std::string& name, sockaddr_in6& address);

// Dotted IPv4 or the IPv6 text form, without port; empty for another family.
std::string AddressText(const sockaddr* address);

// Makes ReadDatagram learn where each datagram was sent. 0, or SOCKET_ERROR.
int AskForDestinations(SOCKET s, int family);

// Reads one datagram into buffer (a longer one is cut): its length, or
// SOCKET_ERROR (WSAGetLastError says why). source receives the sender;
// with wantDestination, destination the address it was sent to, when the
// system told it.
int ReadDatagram(SOCKET s, char* buffer, int size, sockaddr_storage& source,
                 socklen_t& sourceLength, bool wantDestination, std::string& destination);

// The traffic class of a connected socket's datagrams, for as long as the
// flow is joined: the system's quality-of-service flows on Windows (qWAVE,
// Windows Vista and later), the socket's priority on Linux. One socket per
// flow; Leave before the socket is closed. Used on the thread that owns the
// socket.
class TrafficFlow {
 public:
  enum class Result {
    Joined,
    NoSubsystem,  // the system's quality-of-service interface cannot be had
    Refused,      // it refused the socket or the traffic type
  };

  TrafficFlow() = default;
  ~TrafficFlow() { Leave(); }
  TrafficFlow(const TrafficFlow&) = delete;
  TrafficFlow& operator=(const TrafficFlow&) = delete;

  // trafficType: 0 best effort, 1 background, 2 excellent effort, 3 audio
  // and video, 4 voice, 5 control; another number is the system's own.
  // systemError: the system's error number when not joined.
  Result Join(SOCKET s, int trafficType, uint32_t& systemError);
  void Leave();

 private:
  SOCKET socket_ = INVALID_SOCKET;
  void* handle_ = nullptr;  // the quality-of-service handle, where there is one
  uint32_t flowId_ = 0;
};

}  // namespace chronalt::sockets
