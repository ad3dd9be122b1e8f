#include "tests/support/fake_time_server.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace chronalt::test {
namespace {

void putBigEndian(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4 && offset + i < bytes.size(); ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
}

// How long the server sleeps at most before it looks whether it is to stop.
constexpr uint32_t kStopCheckMilliseconds = 10;

SOCKET boundLoopbackSocket(int family, uint16_t wanted, uint16_t* port) {
  const SOCKET fd = socket(family, SOCK_DGRAM, 0);
  if (fd == INVALID_SOCKET) throw std::runtime_error("socket");
  sockaddr_storage addr{};
  socklen_t len;
  if (family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr.s6_addr[15] = 1;  // ::1
    in6->sin6_port = htons(wanted);
    len = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&addr);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in4->sin_port = htons(wanted);
    len = sizeof *in4;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    closesocket(fd);
    throw std::runtime_error("bind");
  }
  if (port) {
    *port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  }
  return fd;
}

}  // namespace

Bytes timeReply(uint32_t seconds) {
  Bytes bytes(4);
  putBigEndian(bytes, 0, seconds);
  return bytes;
}

Bytes sntpReply(const Bytes& request, uint32_t seconds, uint32_t fraction, size_t size) {
  Bytes bytes(48);
  bytes[0] = 0x1C;  // leap indicator 0, version 3, mode 4 (server)
  bytes[1] = 2;     // stratum
  if (request.size() >= 48)
    std::copy(request.begin() + 40, request.begin() + 48, bytes.begin() + 24);
  putBigEndian(bytes, 40, seconds);
  putBigEndian(bytes, 44, fraction);
  bytes.resize(size);
  return bytes;
}

uint32_t nowSince1900() { return static_cast<uint32_t>(time(nullptr) + 2208988800LL); }

FakeTimeServer::FakeTimeServer(int family, uint16_t port) { start(family, port); }

FakeTimeServer::FakeTimeServer(Bytes reply, std::chrono::milliseconds delay) : delay_(delay) {
  if (!reply.empty()) answerWith({{std::move(reply)}});
  start(AF_INET, 0);
}

void FakeTimeServer::start(int family, uint16_t port) {
  socket_ = boundLoopbackSocket(family, port, &port_);
  otherSocket_ = boundLoopbackSocket(family, 0, nullptr);
  thread_ = threads::Thread([this] { run(); });
}

FakeTimeServer::~FakeTimeServer() {
  // A datagram of its own wakes the server, which then sees it is to stop.
  stopping_ = true;
  sockaddr_storage self{};
  socklen_t length = sizeof self;
  getsockname(socket_, reinterpret_cast<sockaddr*>(&self), &length);
  sendto(otherSocket_, "", 0, 0, reinterpret_cast<sockaddr*>(&self), length);
  thread_.join();
  closesocket(socket_);
  closesocket(otherSocket_);
}

void FakeTimeServer::answerWith(std::vector<Datagram> replies) {
  respondWith([replies = std::move(replies)](const Bytes&) { return replies; });
}

void FakeTimeServer::respondWith(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeTimeServer::onRequest(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<Bytes> FakeTimeServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeTimeServer::waitOut(std::chrono::milliseconds delay) const {
  for (auto left = delay.count(); left > 0; left -= kStopCheckMilliseconds) {
    if (stopping_) return false;
    threads::SleepMilliseconds(
        static_cast<uint32_t>(std::min<long long>(left, kStopCheckMilliseconds)));
  }
  return !stopping_;
}

void FakeTimeServer::run() {
  for (;;) {
    char buffer[9000];
    sockaddr_storage client{};
    socklen_t clientLength = sizeof client;
    const int n = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client),
                           &clientLength);
    if (stopping_) return;
    if (n < 0) continue;
    lastClientPort_ =
        ntohs(client.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&client)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&client)->sin_port);
    const Bytes request(buffer, buffer + n);
    Responder responder;
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      responder = responder_;
      hook = hook_;
    }
    if (hook) hook();
    const std::vector<Datagram> replies = responder ? responder(request) : std::vector<Datagram>{};
    if (replies.empty()) continue;
    if (!waitOut(delay_)) return;
    for (const Datagram& d : replies) {
      if (!waitOut(d.after)) return;
      sendto(d.fromOtherPort ? otherSocket_ : socket_,
             reinterpret_cast<const char*>(d.bytes.data()), static_cast<int>(d.bytes.size()), 0,
             reinterpret_cast<sockaddr*>(&client), clientLength);
    }
  }
}

uint16_t unusedUdpPort(int family) {
  uint16_t port = 0;
  closesocket(boundLoopbackSocket(family, 0, &port));
  return port;
}

}  // namespace chronalt::test
