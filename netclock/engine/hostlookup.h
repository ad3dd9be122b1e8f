#pragma once
// Host names and addresses for the engine's sockets.

#include <cstdint>
#include <string>

#include "platform/api/windows.h"

namespace netclockengine {

struct HostAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
  int family() const { return storage.ss_family; }
};

// The unspecified address (0.0.0.0, or :: for IPv6) with port 0.
HostAddress AnyAddress(bool ipv6);
// IPv4: a dotted address is taken as is, any other text is looked up with the
// system's host lookup and the first address of the answer taken. IPv6: the
// address-information resolver gives the address. Blocks while the lookup
// works. 0 or the socket layer's code of the failure.
int32_t LookupHost(const std::string& name, bool ipv6, HostAddress& out);
// The broadcast address 255.255.255.255.
HostAddress BroadcastAddress();

// The unspecified address (0.0.0.0, ::, or :: mapping 0.0.0.0): no host.
bool IsUnspecified(const HostAddress& address);
// Same family, address and port.
bool SameEndPoint(const sockaddr* a, const sockaddr* b);

void SetPort(HostAddress& address, uint16_t port);
uint16_t PortOf(const sockaddr* address);
// Dotted IPv4 or the IPv6 text form; empty for another family.
std::string AddressText(const sockaddr* address);

}  // namespace netclockengine
