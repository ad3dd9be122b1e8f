#include "netclock/engine/udpport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "netclock/engine/netclockengine.h"
#include "netclock/engine/socketerrors.h"

namespace netclockengine {
namespace {

constexpr int32_t kDefaultPacketSize = 8192;
constexpr int32_t kLargestPacketSize = 65536;
// Datagrams read per notification at most: a stream of them to drop must not
// keep the thread from its other messages; the socket stays readable, so
// the rest come at the next notification.
constexpr int kDatagramsPerRead = 64;

// On a connected datagram socket a refusal is the remote host's ICMP
// port-unreachable answer, which the socket layer reports as a reset.
int32_t DatagramError(int err) {
  return err == ECONNREFUSED ? kSocketConnectionReset : SocketErrorFromErrno(err);
}

// Traffic types as the system's packet priorities (SO_PRIORITY): background
// and best effort below the default band, interactive kinds above it.
int TrafficPriority(int32_t trafficType) {
  switch (trafficType) {
    case kBackground:
      return 2;
    case kExcellentEffort:
      return 4;
    case kAudioVideo:
      return 5;
    case kVoice:
      return 6;
    case kControl:
      return 7;
    default:  // a number of its own is taken as the priority itself
      return trafficType;
  }
}

// On this system a datagram to the unspecified address reaches the computer
// itself, where any local service could answer in the server's place; the
// socket layer this engine follows refuses it.
int32_t NoRemoteHost() { return SocketErrorFromErrno(EADDRNOTAVAIL); }

std::string EndPointText(const HostAddress& address) {
  return AddressText(address.get()) + " port " + std::to_string(PortOf(address.get()));
}

std::string HexErrorText(const char* prefix, int err) {
  char text[160];
  std::snprintf(text, sizeof text, "%s (error 0x%x).", prefix, static_cast<unsigned>(err));
  return text;
}

}  // namespace

UDPPort::UDPPort() : m_remoteAddress(AnyAddress(false)), m_buffer(kDefaultPacketSize) {}

UDPPort::~UDPPort() {
  if (m_socket >= 0) CloseNow();
}

int32_t UDPPort::SetActive(bool active) { return active ? Open() : Close(); }

int32_t UDPPort::Open() {
  if (m_socket >= 0) {
    SetLastErrorText("UDPPort is already Active.");
    return NETCLOCKENGINE_RESULT_ALREADY_ACTIVE;
  }
  if (m_remotePort == 0 && m_useConnection) {
    SetLastErrorText(
        "RemotePort can't be zero when UseConnection is set. Please specify a valid service port "
        "number.");
    return NETCLOCKENGINE_RESULT_REMOTEPORT_ZERO;
  }
  if (m_useConnection && IsUnspecified(m_remoteAddress)) return NoRemoteHost();
  const bool v6 = UseIPv6();
  const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return SocketErrorFromErrno(errno);
  m_socket = fd;
  // Not CloseNow: the failure's description stays.
  auto fail = [this](int32_t code) {
    ReleaseSocket();
    return code;
  };
  const int one = 1;
  if (m_shareLocalPort && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    return fail(SocketErrorFromErrno(errno));
  }
  if (m_captureIPPacketInfo) {
    const int rc = v6 ? setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &one, sizeof one)
                      : setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    if (rc != 0) return fail(SocketErrorFromErrno(errno));
  }
  // Connecting binds the socket too. With no local end point of its own the
  // connection alone binds it, so nothing but the server's datagrams can be
  // queued on it before the connection.
  if (!m_useConnection || HasLocalAddress() || m_localPort != 0) {
    HostAddress local = HasLocalAddress() ? LocalAddress() : AnyAddress(v6);
    SetPort(local, static_cast<uint16_t>(m_localPort));
    if (bind(fd, local.get(), local.length) != 0) return fail(SocketErrorFromErrno(errno));
  }
  if (const int32_t code = ApplySocketOptions(); code != 0) return fail(code);
  if (!v6 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
    return fail(SocketErrorFromErrno(errno));
  }
  if (m_useConnection) {
    const HostAddress remote = RemoteEndPoint();
    if (connect(fd, remote.get(), remote.length) != 0 && errno != EINPROGRESS &&
        errno != EWOULDBLOCK) {
      return fail(SocketErrorFromErrno(errno));
    }
    if (QOSTrafficType() != 0) {
      if (const int32_t code = SetUpQOS(); code != 0) return fail(code);
    }
  }
  if (WSAAsyncSelect(fd, Window(), kSocketMessage, FD_READ | FD_WRITE) != 0) {
    return fail(SocketErrorFromErrno(errno));
  }
  return 0;
}

int32_t UDPPort::ApplySocketOptions() {
  auto set = [this](int level, int option, int32_t value) {
    if (setsockopt(m_socket, level, option, &value, sizeof value) != 0) {
      return SocketErrorFromErrno(errno);
    }
    return 0;
  };
  const bool v6 = UseIPv6();
  int32_t code = 0;
  if (InBufferSize() > 0 && (code = set(SOL_SOCKET, SO_RCVBUF, InBufferSize())) != 0) return code;
  if (OutBufferSize() > 0 && (code = set(SOL_SOCKET, SO_SNDBUF, OutBufferSize())) != 0) return code;
  if (m_timeToLive > 0) {
    code = v6 ? set(IPPROTO_IPV6, IPV6_UNICAST_HOPS, m_timeToLive)
              : set(IPPROTO_IP, IP_TTL, m_timeToLive);
    if (code != 0) return code;
  }
  if (!v6 && m_qosFlags != 0 && (code = set(IPPROTO_IP, IP_TOS, m_qosFlags)) != 0) return code;
  return 0;
}

int32_t UDPPort::SetUpQOS() {
  const int priority = TrafficPriority(QOSTrafficType());
  if (setsockopt(m_socket, SOL_SOCKET, SO_PRIORITY, &priority, sizeof priority) != 0) {
    SetLastErrorText(HexErrorText("Could not set QOS parameters on socket", errno));
    return NETCLOCKENGINE_RESULT_QOS_FAILED;
  }
  return 0;
}

int32_t UDPPort::Close() {
  if (m_socket < 0) return 0;
  if (m_reading) {
    m_closeDeferred = true;
    return 0;
  }
  ReadDatagrams();  // what is already waiting still reaches DataIn
  if (m_socket >= 0) CloseNow();
  return 0;
}

void UDPPort::ReleaseSocket() {
  WSAAsyncSelect(m_socket, Window(), 0, 0);
  close(m_socket);
  m_socket = -1;
}

void UDPPort::CloseNow() {
  ReleaseSocket();
  ClearLastError();
}

int32_t UDPPort::Send(const uint8_t* data, size_t length) {
  if (m_socket < 0) {
    SetLastErrorText("The control must be Active for this operation.");
    return NETCLOCKENGINE_RESULT_NOT_ACTIVE;
  }
  if (length == 0) return 0;
  if (m_remotePort == 0) {
    SetLastErrorText("RemotePort can't be zero. Please specify a valid service port number.");
    return NETCLOCKENGINE_RESULT_REMOTEPORT_ZERO;
  }
  ssize_t sent;
  if (m_useConnection) {
    sent = send(m_socket, data, length, MSG_NOSIGNAL);
  } else {
    if (IsUnspecified(m_remoteAddress)) return NoRemoteHost();
    const HostAddress remote = RemoteEndPoint();
    sent = sendto(m_socket, data, length, MSG_NOSIGNAL, remote.get(), remote.length);
  }
  if (sent < 0) return DatagramError(errno);
  if (!AbsoluteTimeout()) StartTimer();
  return 0;
}

ssize_t UDPPort::ReadOne(HostAddress& source, std::string& destination) {
  iovec iov{m_buffer.data(), m_buffer.size()};
  msghdr header{};
  header.msg_iov = &iov;
  header.msg_iovlen = 1;
  header.msg_name = &source.storage;
  header.msg_namelen = sizeof source.storage;
  alignas(cmsghdr) char control[256];
  if (m_captureIPPacketInfo) {
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  const ssize_t n = recvmsg(m_socket, &header, 0);
  if (n < 0) return n;
  source.length = header.msg_namelen;
  for (cmsghdr* c = m_captureIPPacketInfo ? CMSG_FIRSTHDR(&header) : nullptr; c != nullptr;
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
  return n;
}

void UDPPort::ReadDatagrams() {
  if (m_reading || m_socket < 0) return;
  m_reading = true;
  const HostAddress remote = RemoteEndPoint();
  for (int read = 0; read < kDatagramsPerRead && m_socket >= 0 && !m_closeDeferred; ++read) {
    HostAddress source;
    std::string destination;
    const ssize_t n = ReadOne(source, destination);
    if (n < 0) {
      const int err = errno;
      if (err == EAGAIN || err == EWOULDBLOCK || err == ENOTSOCK || err == EBADF || err == EINTR) {
        break;
      }
      const int32_t code = DatagramError(err);
      Error(code, code == kSocketConnectionReset ? "Destination unreachable (service unavailable?)."
                                                 : "Winsock error in recv()");
      break;
    }
    // A connected socket takes the remote end point's datagrams only; the
    // system filters them from the connection on, this also catches one
    // queued before it.
    if (m_useConnection && !SameEndPoint(source.get(), remote.get())) {
      Error(NETCLOCKENGINE_RESULT_NOT_THE_REPLY, "Not the reply, dropped: a datagram from " +
                                                     EndPointText(source) +
                                                     ", not from the remote end point.");
      continue;
    }
    if (!destination.empty()) m_destinationAddress = destination;
    // An empty datagram is handed on like any other: a datagram socket has no
    // end of stream. Only a datagram taken restarts the time-out, so that
    // dropped ones cannot keep a wait going for ever.
    if (DataIn(m_buffer.data(), static_cast<size_t>(n), AddressText(source.get()),
               PortOf(source.get())) &&
        !AbsoluteTimeout()) {
      StartTimer();
    }
  }
  m_reading = false;
  if (m_closeDeferred) {
    m_closeDeferred = false;
    if (m_socket >= 0) CloseNow();
  }
}

LRESULT UDPPort::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kSocketMessage) return SocketCore::WindowProc(msg, wParam, lParam);
  if (m_socket < 0 || static_cast<int>(wParam) != m_socket) return 0;  // a closed socket's
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ:
      ReadDatagrams();
      break;
    case FD_WRITE:
      ReadyToSend();
      break;
    default:
      break;
  }
  return 0;
}

bool UDPPort::DoEvents(uint32_t w) {
  if (m_pumpDataInDoEvents || !IsWindow(Window())) ReadDatagrams();
  return SocketCore::DoEvents(w);
}

// This engine's event sink knows only the Error event: a datagram or the
// socket's readiness go no further than the layer above.
bool UDPPort::DataIn(const uint8_t*, size_t, const std::string&, uint16_t) { return true; }
void UDPPort::ReadyToSend() {}

HostAddress UDPPort::RemoteEndPoint() const {
  HostAddress remote = m_remoteAddress;
  SetPort(remote, static_cast<uint16_t>(m_remotePort));
  return remote;
}

HostAddress UDPPort::BoundAddress() const {
  // A failed query leaves no family: an empty text and port 0.
  HostAddress bound;
  bound.length = sizeof bound.storage;
  getsockname(m_socket, bound.get(), &bound.length);
  return bound;
}

std::string UDPPort::GetLocalHost() {
  if (m_socket >= 0) return AddressText(BoundAddress().get());
  return SocketCore::GetLocalHost();
}

int32_t UDPPort::SetLocalHost(const std::string& host) {
  if (m_socket >= 0) {
    SetLastErrorText("Cannot change LocalHost while the control is Active.");
    return NETCLOCKENGINE_RESULT_LOCALHOST_WHILE_ACTIVE;
  }
  return SocketCore::SetLocalHost(host);
}

int32_t UDPPort::SetRemoteHost(const std::string& host) {
  if (m_socket >= 0 && m_useConnection) {
    SetLastErrorText(
        "Cannot change RemoteHost when UseConnection is set and the control is Active.");
    return NETCLOCKENGINE_RESULT_REMOTEHOST_WHILE_ACTIVE;
  }
  ClearLastError();
  if (host.empty()) {
    m_remoteAddress = AnyAddress(UseIPv6());
    return 0;
  }
  if (host == "255.255.255.255") {
    m_remoteAddress = BroadcastAddress();
    return 0;
  }
  HostAddress address;
  const int32_t code = LookupHost(host, UseIPv6(), address);
  if (code == 0) m_remoteAddress = address;
  return code;
}

int32_t UDPPort::SetRemotePort(int32_t port) {
  if (m_socket >= 0 && m_useConnection) {
    SetLastErrorText(
        "Cannot change RemotePort when UseConnection is set and the control is Active.");
    return NETCLOCKENGINE_RESULT_REMOTEPORT_WHILE_ACTIVE;
  }
  m_remotePort = port;
  return 0;
}

int32_t UDPPort::SetUseConnection(bool use) {
  if (m_socket >= 0) {
    SetLastErrorText("Cannot change UseConnection option while the control is Active.");
    return NETCLOCKENGINE_RESULT_USECONNECTION_WHILE_ACTIVE;
  }
  m_useConnection = use;
  return 0;
}

int32_t UDPPort::ConfigHandler(const ConfigRequest& request, std::string& answer) {
  const std::string& name = request.name;
  auto flag = [&](bool& value) { return FlagSetting(request, value, answer); };
  // A socket option: a change is applied at once while the socket is open.
  auto option = [&](int32_t code) {
    return code == 0 && request.change && m_socket >= 0 ? ApplySocketOptions() : code;
  };
  if (SameName(name, "UseConnection")) {
    if (request.change) return SetUseConnection(ConfigFlag(request.value));
    answer = FlagText(m_useConnection);
    return 0;
  }
  if (SameName(name, "LocalPort")) {
    if (!request.change) {
      answer = std::to_string(m_socket >= 0 ? PortOf(BoundAddress().get()) : m_localPort);
      return 0;
    }
    if (m_socket >= 0) {
      SetLastErrorText("You cannot change the LocalPort while the control is Active.");
      return NETCLOCKENGINE_RESULT_LOCALPORT_WHILE_ACTIVE;
    }
    m_localPort = ConfigNumber(request.value);
    return 0;
  }
  if (SameName(name, "ShareLocalPort")) return flag(m_shareLocalPort);
  if (SameName(name, "MaxPacketSize")) {
    if (!request.change) {
      answer = std::to_string(m_buffer.size());
      return 0;
    }
    if (m_socket >= 0) {
      SetLastErrorText("Cannot change the MaxPacketSize while control is Active.");
      return NETCLOCKENGINE_RESULT_MAXPACKETSIZE_WHILE_ACTIVE;
    }
    const int32_t size = std::min(ConfigNumber(request.value), kLargestPacketSize);
    if (size <= 0) return NETCLOCKENGINE_RESULT_OUT_OF_MEMORY;  // no buffer of that size can be had
    try {
      std::vector<uint8_t>(static_cast<size_t>(size)).swap(m_buffer);
    } catch (const std::bad_alloc&) {
      return NETCLOCKENGINE_RESULT_OUT_OF_MEMORY;
    }
    return 0;
  }
  if (SameName(name, "InBufferSize") || SameName(name, "OutBufferSize")) {
    return option(SocketCore::ConfigHandler(request, answer));  // the sizes are kept below
  }
  if (SameName(name, "TimeToLive") || SameName(name, "TTL")) {
    return option(NumberSetting(request, m_timeToLive, answer));
  }
  if (SameName(name, "QOSFlags")) return option(NumberSetting(request, m_qosFlags, answer));
  if (SameName(name, "CaptureIPPacketInfo")) return flag(m_captureIPPacketInfo);
  if (!request.change && SameName(name, "DestinationAddress")) {
    answer = m_destinationAddress;
    return 0;
  }
  if (!request.change && SameName(name, "SocketHandle")) {
    answer = std::to_string(m_socket);
    return 0;
  }
  if (SameName(name, "PumpDataInDoEvents")) return flag(m_pumpDataInDoEvents);
  return SocketCore::ConfigHandler(request, answer);
}

}  // namespace netclockengine
