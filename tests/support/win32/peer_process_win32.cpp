// The real time servers of the Windows tests: a Windows program under Wine
// cannot start the Linux servers itself, so a fixture of the test run starts
// them on ports of its choosing (scripts/peers/fixture.sh) and hands the ports
// over in the environment; this end checks that they answer.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fake_time_server.h"
#include "tests/support/peer_process.h"

namespace chronalt::test {
namespace {

constexpr const char* PortVariable(PeerProcess::Kind kind) {
  return kind == PeerProcess::Kind::Sntp ? "CHRONALT_PEER_SNTP_PORT" : "CHRONALT_PEER_RFC868_PORT";
}

// Winsock for this process's own probes.
struct WinsockUse {
  WinsockUse() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUse() { WSACleanup(); }
};

}  // namespace

bool PeerProcess::answers(Kind kind) const {
  const WinsockUse winsock;
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port_);
  Bytes request = kind == Kind::Sntp ? Bytes(48, 0) : Bytes{'t', 'i', 'm', 'e', '?'};
  if (kind == Kind::Sntp) request[0] = 0x1B;
  bool ok = false;
  if (connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
      send(s, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0) ==
          static_cast<int>(request.size())) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait{0, 50'000};
    unsigned char reply[512];
    if (select(0, &readable, nullptr, nullptr, &wait) == 1) {
      const int n = recv(s, reinterpret_cast<char*>(reply), sizeof reply, 0);
      ok = kind == Kind::Sntp ? n >= 48 && (reply[0] & 7) == 4 : n == 4;
    }
  }
  closesocket(s);
  return ok;
}

bool PeerProcess::start(Kind kind, std::string& why, uint16_t port) {
  const char* given = std::getenv(PortVariable(kind));
  if (given == nullptr) {
    why = std::string(PortVariable(kind)) + " is not set: the test runs without the peers' fixture";
    return false;
  }
  port_ = static_cast<uint16_t>(std::atoi(given));
  if (port != 0 && port != port_) {
    why =
        "the peers' fixture serves port " + std::to_string(port_) + ", not " + std::to_string(port);
    return false;
  }
  // Started by the fixture a moment ago, it may still be on its way up.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (answers(kind)) return true;
  }
  why = "the peer on port " + std::to_string(port_) + " does not answer";
  return false;
}

void PeerProcess::stop() { port_ = 0; }

}  // namespace chronalt::test
