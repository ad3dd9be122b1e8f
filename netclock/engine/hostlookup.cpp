#include "hostlookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "socketerrors.h"

namespace netclockengine {

HostAddress AnyAddress(bool ipv6) {
  HostAddress address;
  if (ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_any;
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
  if (!ipv6) {
    in_addr dotted{};
    if (inet_aton(name.c_str(), &dotted) != 0) {
      out = AnyAddress(false);
      reinterpret_cast<sockaddr_in*>(&out.storage)->sin_addr = dotted;
      return 0;
    }
  }
  addrinfo hints{};
  hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* answer = nullptr;
  errno = 0;
  const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &answer);
  if (rc != 0) return SocketErrorFromLookup(rc, errno);
  if (answer == nullptr) return kHostHasNoAddress;
  out = HostAddress{};
  std::memcpy(&out.storage, answer->ai_addr, answer->ai_addrlen);
  out.length = answer->ai_addrlen;
  freeaddrinfo(answer);
  return 0;
}

bool IsUnspecified(const HostAddress& address) {
  if (address.family() == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr;
    if (IN6_IS_ADDR_UNSPECIFIED(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 0 && a.s6_addr[13] == 0 &&
           a.s6_addr[14] == 0 && a.s6_addr[15] == 0;
  }
  return reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr.s_addr ==
         htonl(INADDR_ANY);
}

bool SameEndPoint(const sockaddr* a, const sockaddr* b) {
  if (a->sa_family != b->sa_family || PortOf(a) != PortOf(b)) return false;
  if (a->sa_family == AF_INET6) {
    return IN6_ARE_ADDR_EQUAL(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                              &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr);
  }
  return a->sa_family == AF_INET && reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
                                        reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr;
}

void SetPort(HostAddress& address, uint16_t port) {
  if (address.family() == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
  }
}

uint16_t PortOf(const sockaddr* address) {
  if (address->sa_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
  }
  if (address->sa_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
  }
  return 0;
}

std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  } else if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  }
  return text;
}

}  // namespace netclockengine
