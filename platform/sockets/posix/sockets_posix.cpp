#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/sockets/sockets.h"

namespace chronalt::sockets {
namespace {

// The first address of the resolver's answer for the family.
int Resolve(const std::string& name, int family, void* out, size_t size) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* answer = nullptr;
  errno = 0;
  const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &answer);
  if (rc != 0) return win::winsockCodeOfLookup(rc, errno);
  if (answer == nullptr) return WSANO_DATA;
  std::memcpy(out, answer->ai_addr, std::min<size_t>(size, answer->ai_addrlen));
  freeaddrinfo(answer);
  return 0;
}

// Traffic types as the system's packet priorities (SO_PRIORITY): background
// and best effort below the default band, interactive kinds above it.
int TrafficPriority(int trafficType) {
  switch (trafficType) {
    case 1:  // background
      return 2;
    case 2:  // excellent effort
      return 4;
    case 3:  // audio and video
      return 5;
    case 4:  // voice
      return 6;
    case 5:  // control
      return 7;
    default:  // a number of its own is taken as the priority itself
      return trafficType;
  }
}

}  // namespace

void BindOptionalFunctions() {}

SOCKET OpenDatagramSocket(int family) { return socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

int LookupIPv4(const std::string& name, in_addr& address) {
  if (inet_aton(name.c_str(), &address) != 0) return 0;
  sockaddr_in found{};
  const int code = Resolve(name, AF_INET, &found, sizeof found);
  if (code == 0) address = found.sin_addr;
  return code;
}

int LookupIPv6(const std::string& name, sockaddr_in6& address) {
  return Resolve(name, AF_INET6, &address, sizeof address);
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

int AskForDestinations(SOCKET s, int family) {
  const int one = 1;
  return family == AF_INET6 ? setsockopt(s, IPPROTO_IPV6, IPV6_RECVPKTINFO, &one, sizeof one)
                            : setsockopt(s, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
}

int ReadDatagram(SOCKET s, char* buffer, int size, sockaddr_storage& source,
                 socklen_t& sourceLength, bool wantDestination, std::string& destination) {
  iovec iov{buffer, static_cast<size_t>(size)};
  msghdr header{};
  header.msg_iov = &iov;
  header.msg_iovlen = 1;
  header.msg_name = &source;
  header.msg_namelen = sizeof source;
  alignas(cmsghdr) char control[256];
  if (wantDestination) {
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  const ssize_t n = recvmsg(s, &header, 0);
  if (n < 0) return SOCKET_ERROR;
  sourceLength = header.msg_namelen;
  for (cmsghdr* c = wantDestination ? CMSG_FIRSTHDR(&header) : nullptr; c != nullptr;
       c = CMSG_NXTHDR(&header, c)) {
    char text[INET6_ADDRSTRLEN] = "";
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      destination = inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
      in6_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      destination = inet_ntop(AF_INET6, &info.ipi6_addr, text, sizeof text);
    }
  }
  return static_cast<int>(n);
}

TrafficFlow::Result TrafficFlow::Join(SOCKET s, int trafficType, uint32_t& systemError) {
  const int priority = TrafficPriority(trafficType);
  if (setsockopt(s, SOL_SOCKET, SO_PRIORITY, &priority, sizeof priority) != 0) {
    systemError = static_cast<uint32_t>(errno);
    return Result::Refused;
  }
  socket_ = s;
  return Result::Joined;
}

// The socket's priority goes with the socket; the flow keeps no handle here.
void TrafficFlow::Leave() {
  socket_ = INVALID_SOCKET;
  handle_ = nullptr;
  flowId_ = 0;
}

}  // namespace chronalt::sockets
