#include "netclock/engine/udpport.h"

#include <cstdio>
#include <new>

#include "netclock/engine/netclockengine.h"

namespace netclockengine {
namespace {

constexpr int32_t kDefaultPacketSize = 8192;
constexpr int32_t kLargestPacketSize = 65536;
// Datagrams read per notification at most: a stream of them to drop must not
// keep the thread from its other messages; the socket stays readable, so
// the rest come at the next notification.
constexpr int kDatagramsPerRead = 64;

// The last socket call's failure. On a connected datagram socket a refusal
// is the remote host's ICMP port-unreachable answer, which the socket layer
// reports as a reset (Linux, and Wine, say "refused").
int32_t DatagramError() {
  const int err = WSAGetLastError();
  return err == WSAECONNREFUSED ? WSAECONNRESET : err;
}

int32_t SocketError() { return WSAGetLastError(); }

// A socket option of a 32-bit value.
int SetOption(SOCKET s, int level, int option, int32_t value) {
  return setsockopt(s, level, option, reinterpret_cast<const char*>(&value), sizeof value);
}

// A datagram to the unspecified address reaches the computer itself, where
// any local service could answer in the server's place: refused as Winsock
// refuses it.
int32_t NoRemoteHost() { return WSAEADDRNOTAVAIL; }

std::string EndPointText(const HostAddress& address) {
  return AddressText(address.get()) + " port " + std::to_string(PortOf(address.get()));
}

std::string HexErrorText(const char* prefix, uint32_t err) {
  char text[160];
  std::snprintf(text, sizeof text, "%s (error 0x%x).", prefix, static_cast<unsigned>(err));
  return text;
}

}  // namespace

UDPPort::UDPPort() : m_remoteAddress(AnyAddress(false)), m_buffer(kDefaultPacketSize) {}

UDPPort::~UDPPort() {
  if (m_socket != INVALID_SOCKET) CloseNow();
}

int32_t UDPPort::SetActive(bool active) { return active ? Open() : Close(); }

int32_t UDPPort::Open() {
  if (m_socket != INVALID_SOCKET) {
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
  const SOCKET fd = chronalt::sockets::OpenDatagramSocket(v6 ? AF_INET6 : AF_INET);
  if (fd == INVALID_SOCKET) return SocketError();
  m_socket = fd;
  // Not CloseNow: the failure's description stays.
  auto fail = [this](int32_t code) {
    ReleaseSocket();
    return code;
  };
  if (m_shareLocalPort && SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) != 0) {
    return fail(SocketError());
  }
  if (m_captureIPPacketInfo &&
      chronalt::sockets::AskForDestinations(fd, v6 ? AF_INET6 : AF_INET) != 0) {
    return fail(SocketError());
  }
  // Connecting binds the socket too. With no local end point of its own the
  // connection alone binds it, so nothing but the server's datagrams can be
  // queued on it before the connection.
  if (!m_useConnection || HasLocalAddress() || m_localPort != 0) {
    HostAddress local = HasLocalAddress() ? LocalAddress() : AnyAddress(v6);
    SetPort(local, static_cast<uint16_t>(m_localPort));
    if (bind(fd, local.get(), local.length) != 0) return fail(SocketError());
  }
  if (const int32_t code = ApplySocketOptions(); code != 0) return fail(code);
  if (!v6 && SetOption(fd, SOL_SOCKET, SO_BROADCAST, 1) != 0) return fail(SocketError());
  if (m_useConnection) {
    const HostAddress remote = RemoteEndPoint();
    if (connect(fd, remote.get(), remote.length) != 0) {
      const int err = WSAGetLastError();
      if (err != WSAEINPROGRESS && err != WSAEWOULDBLOCK) return fail(err);
    }
    if (QOSTrafficType() != 0) {
      if (const int32_t code = SetUpQOS(); code != 0) return fail(code);
    }
  }
  if (WSAAsyncSelect(fd, Window(), kSocketMessage, FD_READ | FD_WRITE) != 0) {
    return fail(SocketError());
  }
  return 0;
}

int32_t UDPPort::ApplySocketOptions() {
  auto set = [this](int level, int option, int32_t value) {
    return SetOption(m_socket, level, option, value) == 0 ? 0 : SocketError();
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
  using chronalt::sockets::TrafficFlow;
  uint32_t systemError = 0;
  switch (m_trafficFlow.Join(m_socket, QOSTrafficType(), systemError)) {
    case TrafficFlow::Result::Joined:
      return 0;
    case TrafficFlow::Result::NoSubsystem:
      SetLastErrorText(HexErrorText("Could not initialize the QOS/QWave subsystem", systemError));
      return NETCLOCKENGINE_RESULT_QOS_UNAVAILABLE;
    case TrafficFlow::Result::Refused:
      break;
  }
  SetLastErrorText(HexErrorText("Could not set QOS parameters on socket", systemError));
  return NETCLOCKENGINE_RESULT_QOS_FAILED;
}

int32_t UDPPort::Close() {
  if (m_socket == INVALID_SOCKET) return 0;
  if (m_reading) {
    m_closeDeferred = true;
    return 0;
  }
  ReadDatagrams();  // what is already waiting still reaches DataIn
  if (m_socket != INVALID_SOCKET) CloseNow();
  return 0;
}

void UDPPort::ReleaseSocket() {
  WSAAsyncSelect(m_socket, Window(), 0, 0);
  m_trafficFlow.Leave();
  closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

void UDPPort::CloseNow() {
  ReleaseSocket();
  ClearLastError();
}

int32_t UDPPort::Send(const uint8_t* data, size_t length) {
  if (m_socket == INVALID_SOCKET) {
    SetLastErrorText("The control must be Active for this operation.");
    return NETCLOCKENGINE_RESULT_NOT_ACTIVE;
  }
  if (length == 0) return 0;
  if (m_remotePort == 0) {
    SetLastErrorText("RemotePort can't be zero. Please specify a valid service port number.");
    return NETCLOCKENGINE_RESULT_REMOTEPORT_ZERO;
  }
  const auto* bytes = reinterpret_cast<const char*>(data);
  const int size = static_cast<int>(length);
  int sent;
  if (m_useConnection) {
    sent = send(m_socket, bytes, size, 0);
  } else {
    if (IsUnspecified(m_remoteAddress)) return NoRemoteHost();
    const HostAddress remote = RemoteEndPoint();
    sent = sendto(m_socket, bytes, size, 0, remote.get(), remote.length);
  }
  if (sent == SOCKET_ERROR) return DatagramError();
  if (!AbsoluteTimeout()) StartTimer();
  return 0;
}

void UDPPort::ReadDatagrams() {
  if (m_reading || m_socket == INVALID_SOCKET) return;
  m_reading = true;
  const HostAddress remote = RemoteEndPoint();
  for (int read = 0; read < kDatagramsPerRead && m_socket != INVALID_SOCKET && !m_closeDeferred;
       ++read) {
    HostAddress source;
    std::string destination;
    const int n = chronalt::sockets::ReadDatagram(
        m_socket, reinterpret_cast<char*>(m_buffer.data()), static_cast<int>(m_buffer.size()),
        source.storage, source.length, m_captureIPPacketInfo, destination);
    if (n == SOCKET_ERROR) {
      const int32_t code = DatagramError();
      // Nothing more waiting, or no socket any longer: the loop ends quietly.
      if (code == WSAEWOULDBLOCK || code == WSAENOTSOCK || code == WSAEBADF || code == WSAEINTR) {
        break;
      }
      Error(code, code == WSAECONNRESET ? "Destination unreachable (service unavailable?)."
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
    if (m_socket != INVALID_SOCKET) CloseNow();
  }
}

LRESULT UDPPort::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kSocketMessage) return SocketCore::WindowProc(msg, wParam, lParam);
  // A closed socket's.
  if (m_socket == INVALID_SOCKET || static_cast<SOCKET>(wParam) != m_socket) return 0;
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
  if (m_socket != INVALID_SOCKET) return AddressText(BoundAddress().get());
  return SocketCore::GetLocalHost();
}

int32_t UDPPort::SetLocalHost(const std::string& host) {
  if (m_socket != INVALID_SOCKET) {
    SetLastErrorText("Cannot change LocalHost while the control is Active.");
    return NETCLOCKENGINE_RESULT_LOCALHOST_WHILE_ACTIVE;
  }
  return SocketCore::SetLocalHost(host);
}

int32_t UDPPort::SetRemoteHost(const std::string& host) {
  if (m_socket != INVALID_SOCKET && m_useConnection) {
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
  if (m_socket != INVALID_SOCKET && m_useConnection) {
    SetLastErrorText(
        "Cannot change RemotePort when UseConnection is set and the control is Active.");
    return NETCLOCKENGINE_RESULT_REMOTEPORT_WHILE_ACTIVE;
  }
  m_remotePort = port;
  return 0;
}

int32_t UDPPort::SetUseConnection(bool use) {
  if (m_socket != INVALID_SOCKET) {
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
    return code == 0 && request.change && m_socket != INVALID_SOCKET ? ApplySocketOptions() : code;
  };
  if (SameName(name, "UseConnection")) {
    if (request.change) return SetUseConnection(ConfigFlag(request.value));
    answer = FlagText(m_useConnection);
    return 0;
  }
  if (SameName(name, "LocalPort")) {
    if (!request.change) {
      answer =
          std::to_string(m_socket != INVALID_SOCKET ? PortOf(BoundAddress().get()) : m_localPort);
      return 0;
    }
    if (m_socket != INVALID_SOCKET) {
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
    if (m_socket != INVALID_SOCKET) {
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
    answer = m_socket == INVALID_SOCKET ? "-1" : std::to_string(m_socket);
    return 0;
  }
  if (SameName(name, "PumpDataInDoEvents")) return flag(m_pumpDataInDoEvents);
  return SocketCore::ConfigHandler(request, answer);
}

}  // namespace netclockengine
