/*
 * Runs a UDP server on the loopback address for tests, with one background thread that records
 * each request and answers it with prepared datagrams. Tests set the replies and an optional hook
 * from their own thread and read back the requests; a mutex guards these three. The thread waits
 * on its socket and on an eventfd together, so the destructor can wake it from an endless wait.
 * The free functions build reply bytes and find ports.
 */
#include "fake_time_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

namespace chronalt::test {
namespace {

// Bytes past the end are dropped, so a buffer too short for the field gets only its leading bytes:
// at offset 40 in a 42-byte buffer, the top two.
void PutBigEndian(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4 && offset + i < bytes.size(); ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
}

// The caller owns the returned descriptor. Pass null for port when the number does not matter.
int BoundLoopbackSocket(int family, uint16_t* port) {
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
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    throw std::runtime_error("bind");
  }
  // The address was bound with port 0, so the system picked a free port, and only this call
  // reveals which.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (port) {
    *port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  }
  return fd;
}

}  // namespace

Bytes TimeReply(uint32_t seconds) {
  Bytes bytes(4);
  PutBigEndian(bytes, 0, seconds);
  return bytes;
}

// Offsets 40 and 44 hold the transmit timestamp of an SNTP packet; other fields stay zero. Any
// size works: 44 keeps the seconds and loses the fraction.
Bytes SntpReply(uint32_t seconds, uint32_t fraction, size_t size) {
  Bytes bytes(size);
  if (size > 0) bytes[0] = 0x1C;  // version 3, server
  PutBigEndian(bytes, 40, seconds);
  PutBigEndian(bytes, 44, fraction);
  return bytes;
}

// The sum is made in 64 bits and then cut to 32, so it wraps in 2036 as the protocol's seconds do.
uint32_t NowSince1900() { return static_cast<uint32_t>(time(nullptr) + 2208988800LL); }

FakeTimeServer::FakeTimeServer(int family) : family_(family) {
  socket_ = BoundLoopbackSocket(family, &port_);
  otherSocket_ = BoundLoopbackSocket(family, nullptr);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  // Started last, because run() uses both sockets and the eventfd at once.
  thread_ = std::thread([this] { run(); });
}

FakeTimeServer::~FakeTimeServer() {
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) < 0) {
    // The thread still ends when its socket closes below.
  }
  // Joining comes before the closes, since run() may still be using these descriptors.
  thread_.join();
  close(socket_);
  close(otherSocket_);
  close(stopFd_);
}

void FakeTimeServer::answerWith(std::vector<Datagram> replies) {
  std::lock_guard lock(mutex_);
  replies_ = std::move(replies);
}

void FakeTimeServer::onRequest(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<Bytes> FakeTimeServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeTimeServer::run() {
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Stopping wins over a request that is waiting at the same time.
    if (fds[1].revents) return;
    uint8_t buffer[9000];
    sockaddr_storage client{};
    socklen_t clientLength = sizeof client;
    const ssize_t n = recvfrom(socket_, buffer, sizeof buffer, 0,
                               reinterpret_cast<sockaddr*>(&client), &clientLength);
    if (n < 0) continue;
    lastClientPort_ =
        ntohs(client.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&client)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&client)->sin_port);
    std::vector<Datagram> replies;
    std::function<void()> hook;
    {
      // Copies are taken so that the hook and the sends run without the lock. A hook may therefore
      // call answerWith(), which takes effect from the next request.
      std::lock_guard lock(mutex_);
      requests_.emplace_back(buffer, buffer + n);
      replies = replies_;
      hook = hook_;
    }
    if (hook) hook();
    for (const Datagram& d : replies) {
      sendto(d.fromOtherPort ? otherSocket_ : socket_, d.bytes.data(), d.bytes.size(), 0,
             reinterpret_cast<sockaddr*>(&client), clientLength);
    }
  }
}

// The port is released before returning, so nothing reserves it for the caller.
uint16_t UnusedUdpPort(int family) {
  uint16_t port = 0;
  close(BoundLoopbackSocket(family, &port));
  return port;
}

}  // namespace chronalt::test
