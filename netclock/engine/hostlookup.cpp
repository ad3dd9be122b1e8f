#include "netclock/engine/hostlookup.h"

#include <cstring>

#include "platform/sockets/sockets.h"

namespace netclockengine {
namespace {

const sockaddr_in& In4(const sockaddr* address) {
  return *reinterpret_cast<const sockaddr_in*>(address);
}
const sockaddr_in6& In6(const sockaddr* address) {
  return *reinterpret_cast<const sockaddr_in6*>(address);
}

bool AllZero(const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

HostAddress AnyAddress(bool ipv6) {
  HostAddress address;
  if (ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    in6->sin6_family = AF_INET6;  // the rest, the address :: included, stays zero
    address.length = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_ANY);
    address.length = sizeof(sockaddr_in);
  }
  return address;
}

HostAddress BroadcastAddress() {
  HostAddress address = AnyAddress(false);
  reinterpret_cast<sockaddr_in*>(&address.storage)->sin_addr.s_addr = htonl(INADDR_BROADCAST);
  return address;
}

int32_t LookupHost(const std::string& name, bool ipv6, HostAddress& out) {
  HostAddress found = AnyAddress(ipv6);
  const int code =
      ipv6 ? chronalt::sockets::LookupIPv6(name, *reinterpret_cast<sockaddr_in6*>(&found.storage))
           : chronalt::sockets::LookupIPv4(
                 name, reinterpret_cast<sockaddr_in*>(&found.storage)->sin_addr);
  if (code != 0) return code;
  out = found;
  return 0;
}

bool IsUnspecified(const HostAddress& address) {
  if (address.family() == AF_INET6) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&In6(address.get()).sin6_addr);
    if (AllZero(bytes, 16)) return true;
    // ::ffff:0.0.0.0
    return AllZero(bytes, 10) && bytes[10] == 0xFF && bytes[11] == 0xFF && AllZero(bytes + 12, 4);
  }
  return In4(address.get()).sin_addr.s_addr == htonl(INADDR_ANY);
}

bool SameEndPoint(const sockaddr* a, const sockaddr* b) {
  if (a->sa_family != b->sa_family || PortOf(a) != PortOf(b)) return false;
  if (a->sa_family == AF_INET6) {
    return std::memcmp(&In6(a).sin6_addr, &In6(b).sin6_addr, sizeof(in6_addr)) == 0;
  }
  return a->sa_family == AF_INET && In4(a).sin_addr.s_addr == In4(b).sin_addr.s_addr;
}

void SetPort(HostAddress& address, uint16_t port) {
  if (address.family() == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
  }
}

uint16_t PortOf(const sockaddr* address) {
  if (address->sa_family == AF_INET6) return ntohs(In6(address).sin6_port);
  if (address->sa_family == AF_INET) return ntohs(In4(address).sin_port);
  return 0;
}

std::string AddressText(const sockaddr* address) { return chronalt::sockets::AddressText(address); }

}  // namespace netclockengine
