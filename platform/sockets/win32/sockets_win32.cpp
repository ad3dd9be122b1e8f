#include <mswsock.h>

#include <algorithm>
#include <cstring>

#include "platform/sockets/sockets.h"

namespace chronalt::sockets {
namespace {

// The address-information resolver came with Windows XP: looked up, so that
// the engine still loads where it is missing.
using GetAddrInfoFn = int(WSAAPI*)(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfoFn = void(WSAAPI*)(addrinfo*);
GetAddrInfoFn getAddrInfo = nullptr;
FreeAddrInfoFn freeAddrInfo = nullptr;

// qWAVE, Windows Vista and later, as its interface is documented.
struct QosVersion {
  USHORT MajorVersion;
  USHORT MinorVersion;
};
using QosCreateHandleFn = BOOL(WINAPI*)(QosVersion*, HANDLE*);
using QosAddSocketToFlowFn = BOOL(WINAPI*)(HANDLE, SOCKET, sockaddr*, int, DWORD, UINT32*);
using QosRemoveSocketFromFlowFn = BOOL(WINAPI*)(HANDLE, SOCKET, UINT32, DWORD);
using QosCloseHandleFn = BOOL(WINAPI*)(HANDLE);
constexpr DWORD kQosNonAdaptiveFlow = 0x00000002;

struct Qwave {
  HMODULE module = nullptr;
  QosCreateHandleFn create = nullptr;
  QosAddSocketToFlowFn add = nullptr;
  QosRemoveSocketFromFlowFn remove = nullptr;
  QosCloseHandleFn close = nullptr;
};

// Loaded on first use and kept for the process; 0 or the system's error.
DWORD LoadQwave(Qwave& q) {
  static Qwave loaded;
  if (loaded.module == nullptr) {
    HMODULE module = LoadLibraryW(L"qwave.dll");
    if (module == nullptr) return GetLastError();
    Qwave found{module, api::ProcAddress<QosCreateHandleFn>(module, "QOSCreateHandle"),
                api::ProcAddress<QosAddSocketToFlowFn>(module, "QOSAddSocketToFlow"),
                api::ProcAddress<QosRemoveSocketFromFlowFn>(module, "QOSRemoveSocketFromFlow"),
                api::ProcAddress<QosCloseHandleFn>(module, "QOSCloseHandle")};
    if (!found.create || !found.add || !found.remove || !found.close) {
      const DWORD error = GetLastError();
      FreeLibrary(module);
      return error;
    }
    loaded = found;
  }
  q = loaded;
  return 0;
}

// WSARecvMsg is reached through the socket's provider.
LPFN_WSARECVMSG RecvMsgOf(SOCKET s) {
  GUID id = WSAID_WSARECVMSG;
  LPFN_WSARECVMSG fn = nullptr;
  DWORD bytes = 0;
  if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &fn, sizeof fn, &bytes,
               nullptr, nullptr) != 0) {
    return nullptr;
  }
  return fn;
}

}  // namespace

void BindOptionalFunctions() {
  HMODULE ws2 = GetModuleHandleW(L"ws2_32.dll");
  if (ws2 == nullptr) return;
  getAddrInfo = api::ProcAddress<GetAddrInfoFn>(ws2, "getaddrinfo");
  freeAddrInfo = api::ProcAddress<FreeAddrInfoFn>(ws2, "freeaddrinfo");
  if (!getAddrInfo || !freeAddrInfo) getAddrInfo = nullptr;
}

SOCKET OpenDatagramSocket(int family) {
  const SOCKET s = socket(family, SOCK_DGRAM, IPPROTO_UDP);
  // Socket handles are inherited by default: a repair command started later
  // must not hold the engine's socket.
  if (s != INVALID_SOCKET)
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return s;
}

int LookupIPv4(const std::string& name, in_addr& address) {
  const unsigned long dotted = inet_addr(name.c_str());
  if (dotted != INADDR_NONE) {
    address.s_addr = dotted;
    return 0;
  }
  const hostent* host = gethostbyname(name.c_str());
  if (host == nullptr) return WSAGetLastError();
  if (host->h_addrtype != AF_INET || host->h_addr_list[0] == nullptr) return WSANO_DATA;
  std::memcpy(&address, host->h_addr_list[0], sizeof address);
  return 0;
}

int LookupIPv6(const std::string& name, sockaddr_in6& address) {
  if (getAddrInfo == nullptr) return WSAEAFNOSUPPORT;
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* answer = nullptr;
  const int rc = getAddrInfo(name.c_str(), nullptr, &hints, &answer);
  if (rc != 0) return rc;  // the resolver's codes are the socket layer's
  if (answer == nullptr) return WSANO_DATA;
  std::memcpy(&address, answer->ai_addr, std::min<size_t>(sizeof address, answer->ai_addrlen));
  freeAddrInfo(answer);
  return 0;
}

std::string AddressText(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return inet_ntoa(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
  }
  if (address->sa_family != AF_INET6) return {};
  // Without port and scope, the text is the address alone.
  sockaddr_in6 bare = *reinterpret_cast<const sockaddr_in6*>(address);
  bare.sin6_port = 0;
  bare.sin6_scope_id = 0;
  char text[64] = "";
  DWORD length = sizeof text;
  if (WSAAddressToStringA(reinterpret_cast<sockaddr*>(&bare), sizeof bare, nullptr, text,
                          &length) != 0) {
    return {};
  }
  return text;
}

int AskForDestinations(SOCKET s, int family) {
  const DWORD one = 1;
  const char* value = reinterpret_cast<const char*>(&one);
  return family == AF_INET6 ? setsockopt(s, IPPROTO_IPV6, IPV6_PKTINFO, value, sizeof one)
                            : setsockopt(s, IPPROTO_IP, IP_PKTINFO, value, sizeof one);
}

int ReadDatagram(SOCKET s, char* buffer, int size, sockaddr_storage& source,
                 socklen_t& sourceLength, bool wantDestination, std::string& destination) {
  const LPFN_WSARECVMSG recvMsg = wantDestination ? RecvMsgOf(s) : nullptr;
  if (recvMsg == nullptr) {
    sourceLength = sizeof source;
    return recvfrom(s, buffer, size, 0, reinterpret_cast<sockaddr*>(&source), &sourceLength);
  }
  WSABUF data{static_cast<ULONG>(size), buffer};
  alignas(WSACMSGHDR) char control[256];
  WSAMSG message{};
  message.name = reinterpret_cast<sockaddr*>(&source);
  message.namelen = sizeof source;
  message.lpBuffers = &data;
  message.dwBufferCount = 1;
  message.Control = WSABUF{sizeof control, control};
  DWORD received = 0;
  if (recvMsg(s, &message, &received, nullptr, nullptr) != 0) return SOCKET_ERROR;
  sourceLength = message.namelen;
  for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr;
       c = WSA_CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      IN_PKTINFO info;
      std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
      destination = inet_ntoa(info.ipi_addr);
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
      IN6_PKTINFO info;
      std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_addr = info.ipi6_addr;
      destination = AddressText(reinterpret_cast<const sockaddr*>(&address));
    }
  }
  return static_cast<int>(received);
}

TrafficFlow::Result TrafficFlow::Join(SOCKET s, int trafficType, uint32_t& systemError) {
  Qwave qwave;
  if (const DWORD error = LoadQwave(qwave); error != 0) {
    systemError = error;
    return Result::NoSubsystem;
  }
  QosVersion version{1, 0};
  HANDLE handle = nullptr;
  if (!qwave.create(&version, &handle)) {
    systemError = GetLastError();
    return Result::NoSubsystem;
  }
  UINT32 flowId = 0;
  if (!qwave.add(handle, s, nullptr, trafficType, kQosNonAdaptiveFlow, &flowId)) {
    systemError = GetLastError();
    qwave.close(handle);
    return Result::Refused;
  }
  socket_ = s;
  handle_ = handle;
  flowId_ = flowId;
  return Result::Joined;
}

void TrafficFlow::Leave() {
  if (handle_ == nullptr) return;
  Qwave qwave;
  if (LoadQwave(qwave) == 0) {
    qwave.remove(handle_, socket_, flowId_, 0);
    qwave.close(handle_);
  }
  handle_ = nullptr;
  socket_ = INVALID_SOCKET;
}

}  // namespace chronalt::sockets
