/*
 * Runs a UDP responder on a loopback port that the kernel picks. The constructor binds the socket
 * and creates the eventfd before it starts the thread, so the port is known as soon as the object
 * exists. The thread records each datagram it receives under the mutex, then answers it unless the
 * reply is empty. The destructor signals the eventfd, joins the thread and only then closes both
 * descriptors.
 */
#include "fake_time_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace chronalt::test {
namespace {

int boundLoopbackSocket(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

FakeTimeServer::FakeTimeServer(Bytes reply, std::chrono::milliseconds delay)
    : reply_(std::move(reply)), delay_(delay) {
  socket_ = boundLoopbackSocket(port_);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { serve(); });
}

FakeTimeServer::~FakeTimeServer() {
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) != sizeof one) std::terminate();
  thread_.join();
  close(stopFd_);
  close(socket_);
}

std::vector<FakeTimeServer::Bytes> FakeTimeServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeTimeServer::serve() {
  for (;;) {
    pollfd fds[] = {{stopFd_, POLLIN, 0}, {socket_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // The eventfd is never read, so the destructor's single write keeps it readable for this poll
    // and for the one during the delay.
    if (fds[0].revents) return;
    if (!fds[1].revents) continue;
    uint8_t buffer[512];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n =
        recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) continue;
    {
      // Recording comes before the reply, so a test that has its answer already finds the request
      // in the list.
      std::lock_guard lock(mutex_);
      requests_.emplace_back(buffer, buffer + n);
    }
    if (reply_.empty()) continue;
    // The delay ends early when the server is stopped.
    pollfd stop{stopFd_, POLLIN, 0};
    if (delay_.count() > 0 && poll(&stop, 1, static_cast<int>(delay_.count())) > 0) return;
    sendto(socket_, reply_.data(), reply_.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
  }
}

FakeTimeServer::Bytes timeReply(uint32_t secondsSince1900) {
  // Most significant byte first: 3'913'056'000 is 0xE93C7F00 and gives E9 3C 7F 00.
  return {static_cast<uint8_t>(secondsSince1900 >> 24),
          static_cast<uint8_t>(secondsSince1900 >> 16), static_cast<uint8_t>(secondsSince1900 >> 8),
          static_cast<uint8_t>(secondsSince1900)};
}

uint16_t closedPort() {
  uint16_t port = 0;
  close(boundLoopbackSocket(port));
  return port;
}

}  // namespace chronalt::test
