#include "tests/support/fake_time_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace chronalt::test {
namespace {

void putBigEndian(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4 && offset + i < bytes.size(); ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
}

int boundLoopbackSocket(int family, uint16_t* port) {
  const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_storage addr{};
  socklen_t len;
  if (family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    len = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&addr);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *in4;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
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

FakeTimeServer::FakeTimeServer(int family) { start(family); }

FakeTimeServer::FakeTimeServer(Bytes reply, std::chrono::milliseconds delay) : delay_(delay) {
  if (!reply.empty()) answerWith({{std::move(reply)}});
  start(AF_INET);
}

void FakeTimeServer::start(int family) {
  socket_ = boundLoopbackSocket(family, &port_);
  otherSocket_ = boundLoopbackSocket(family, nullptr);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { run(); });
}

FakeTimeServer::~FakeTimeServer() {
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) != sizeof one) std::terminate();
  thread_.join();
  close(socket_);
  close(otherSocket_);
  close(stopFd_);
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
  if (delay.count() <= 0) return true;
  pollfd stop{stopFd_, POLLIN, 0};
  return poll(&stop, 1, static_cast<int>(delay.count())) == 0;
}

void FakeTimeServer::run() {
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    uint8_t buffer[9000];
    sockaddr_storage client{};
    socklen_t clientLength = sizeof client;
    const ssize_t n = recvfrom(socket_, buffer, sizeof buffer, 0,
                               reinterpret_cast<sockaddr*>(&client), &clientLength);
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
      sendto(d.fromOtherPort ? otherSocket_ : socket_, d.bytes.data(), d.bytes.size(), 0,
             reinterpret_cast<sockaddr*>(&client), clientLength);
    }
  }
}

uint16_t unusedUdpPort(int family) {
  uint16_t port = 0;
  close(boundLoopbackSocket(family, &port));
  return port;
}

}  // namespace chronalt::test
